#include "pointlist/point_line.h"

#include "mapline/address_key.h"
#include "mapline/dial_prefix.h"
#include "mapline/sorted_run.h"
#include "state/run_state.h"
#include "text/byte_words.h"
#include "text/fields.h"

namespace nl2veldran {

void makePointLine(TextView line) {
    EntryFields fields = entryFieldsOf(line);
    Text mapLine = pointDialPrefix(fields.phone);
    appendUpcased(mapLine, fields.location);
    appendAll(mapLine, {" (2:", currentNet, "/", bossNode, ".", fields.number, ")P"});
    // The key comes from the address's own parts unless a "(2" may stand
    // before the address (the dial prefix holds only bytes of the phone
    // field and of our own texts) or the line was cut; then from the line.
    Text key(TextView{});
    bool opening = holdsByte(fields.location, '(') || holdsByte(fields.phone, '(');
    bool fromParts = !opening && mapLine.length() < Text::capacity() && addressKeyOfParts(currentNet, bossNode, key);
    if (!fromParts) key = addressKeyOf(mapLine);
    insertEntry(mapLine, key);
}

}  // namespace nl2veldran
