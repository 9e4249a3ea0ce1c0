// Where a load that stopped can be taken up again: what this run committed
// of the work file, and the FirstRecord to rerun with, as the restart
// message after the failure's report states it.
#pragma once

#include <string>

namespace qex {

struct RestartPoint {
  enum Stop {
    kNothingLoaded,   // before the first record to load (setup, skipped records)
    kRecordAtFault,   // record 'next' failed by its own fault; nothing of it was committed
    kRecordFailed,    // the same, but the record has nothing to mend (a lock, a right, the connection)
    kStoppedBefore,   // the load stopped before record 'next' (a transaction not committed...)
    kSignalled,       // a stop signal stopped it before record 'next'; nothing of it was committed
    kRecordInDoubt,   // the connection went during record 'next': it may have been committed
    kGroupInDoubt,    // ... during the commit of records 'next' to 'groupLast'
    kTooManyRejects,  // record 'next' - 1 was the reject over MaxErrors
    kNothingLeft,     // the same, and no record follows it
  };
  Stop stop = kNothingLoaded;
  long long firstRecord = 1;  // the run's FirstRecord
  long long lastRecord = 0;   // the run's LastRecord; 0: the load goes to the file's end
  long long next = 1;         // the first record neither loaded nor rejected
  long long groupLast = 0;    // kGroupInDoubt: the last record of the transaction
  bool insertOnly = false;    // a record loaded twice clashes (else: gives the same row)
  bool transfer = false;      // a rerun must load this work file, not unload again
  std::string rejectFile;     // the reject file, where it holds records the rerun continues
  bool checkpointed = false;  // the load writes a checkpoint, which FirstRecord=Resume reads

  // A failure of record 'next' that is the record's own (a damaged or cut
  // line): it is the one to mend.
  void BlameRecord() {
    if (stop == kRecordFailed) stop = kRecordAtFault;
  }
};

// The text of the restart message, for example "records 1 to 4 of the work
// file were committed by this run (or rejected); record 5 failed; after
// mending it, rerun with FirstRecord=5" (a record that failed by no fault of
// its own: "once the cause is removed, rerun ..."). The text counts from
// the run's FirstRecord, and each rerun it names keeps a LastRecord
// ("... rerun with FirstRecord=5 LastRecord=9"), so that a rerun loads
// exactly the rest of the range.
// Where the reject file holds records, the text ends with
// "; the rerun continues the reject file r.rej, which holds the records
// rejected so far"; where the load writes a checkpoint, with "; or rerun
// with FirstRecord=Resume, which goes on exactly after the last record the
// checkpoint holds as committed".
std::string RestartText(const RestartPoint& point);

}  // namespace qex
