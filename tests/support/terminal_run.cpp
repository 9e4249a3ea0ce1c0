/*
 * Runs a program with its standard error on a pseudo-terminal, and sorts a received stream into
 * plain text, status lines and faults in their drawing. The two are used in turn: the err text of
 * a run is what the reader takes apart.
 */
#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace qex::test {

ProgramResult RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workDir, int columns, int timeoutSeconds) {
  ProgramResult result;
  termios raw{};
  // Raw mode keeps the terminal from turning "\n" into "\r\n", whose carriage return would be read
  // as the start of a status line.
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  int terminal = -1;
  int outPipe[2];
  if (openpty(&master, &terminal, nullptr, &raw, &size) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "openpty or pipe failed";
    return result;
  }
  std::vector<std::string> command = {program.find('/') == std::string::npos ? ProgramPath(program) : program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Only the leader of a new session can take the terminal as its controlling one, so this comes
    // before the ioctl.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, 0);
    // The copies made by dup2 stay open across execv, while the pipe's own descriptors close
    // there.
    dup2(outPipe[1], 1);
    dup2(terminal, 2);
    close(master);
    close(terminal);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent's copies of the writing ends must go, or the reads would not see the end of the
  // output.
  close(terminal);
  close(outPipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    close(master);
    close(outPipe[0]);
    return result;
  }

  return CollectOutput(pid, outPipe[0], master, program, timeoutSeconds);
}

TerminalStream ReadTerminalStream(const std::string& raw) {
  TerminalStream stream;
  bool shown = false;
  std::size_t at = 0;
  while (at < raw.size()) {
    // In "\r5 rows\r      \rdone" the first return draws "5 rows", the next two with the blanks
    // between them clear it, and "done" is plain text.
    if (raw[at] != '\r') {
      if (shown) {
        stream.faults.push_back("written over the status line: " + raw.substr(at, 60));
        shown = false;
      }
      stream.lines.push_back(raw[at++]);
      continue;
    }
    std::size_t end = raw.find_first_of("\r\n", at + 1);
    if (end == std::string::npos) end = raw.size();
    const std::string segment = raw.substr(at + 1, end - at - 1);
    const bool blanks = segment.find_first_not_of(' ') == std::string::npos;
    if (blanks && end < raw.size() && raw[end] == '\r') {
      if (!shown) stream.faults.push_back("a clear without a status line");
      shown = false;
      at = end + 1;
      continue;
    }
    if (blanks) {
      stream.faults.push_back("a carriage return that neither draws nor clears");
      at = end;
      continue;
    }
    stream.statusLines.push_back(segment.substr(0, segment.find_last_not_of(' ') + 1));
    shown = true;
    // Stays on the character found: a carriage return redraws or clears next, a line end counts as
    // written over the status line.
    at = end;
  }
  if (shown) stream.faults.push_back("the status line was left at the end: " + stream.statusLines.back());
  return stream;
}

}  // namespace qex::test
