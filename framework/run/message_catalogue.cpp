/*
 * Expands the same entry lists as the header, this time keeping only each message's name, so the
 * array follows the catalogue without separate upkeep.
 */
#include "framework/run/message_catalogue.h"

namespace qex {

const MessageDef kAllMessages[] = {
#define QEX_MESSAGE(number, severity, text) msg::number,
#include "framework/run/catalogue/framework.inc"
#include "framework/run/catalogue/batch.inc"
#include "framework/run/catalogue/mover.inc"
#include "framework/run/catalogue/sqlrun.inc"
#include "framework/run/catalogue/ddlgen.inc"
#undef QEX_MESSAGE
};
const std::size_t kAllMessageCount = sizeof(kAllMessages) / sizeof(kAllMessages[0]);

}  // namespace qex
