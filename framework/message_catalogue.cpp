/*
 * Gathers the constants of namespace msg into one array by including the same catalogue files
 * under another definition of QEX_MESSAGE.
 */
#include "message_catalogue.h"

namespace qex {

const MessageDef kAllMessages[] = {
#define QEX_MESSAGE(number, severity, text) msg::number,
#include "catalogue/framework.inc"
#include "catalogue/batch.inc"
#include "catalogue/mover.inc"
#include "catalogue/sqlrun.inc"
#include "catalogue/ddlgen.inc"
#undef QEX_MESSAGE
};
const std::size_t kAllMessageCount = sizeof(kAllMessages) / sizeof(kAllMessages[0]);

}  // namespace qex
