#include "text/fields.h"

#include <cstdint>
#include <cstring>

#include "text/byte_words.h"
#include "text/line_marks.h"

namespace nl2veldran {

Text fieldOf(TextView line, int k) {
    const unsigned char* start = line.data;
    const unsigned char* end = line.data + line.length;
    for (int commas = 0; commas < k - 1; ++commas) {
        const void* comma = std::memchr(start, ',', static_cast<std::size_t>(end - start));
        if (comma == nullptr) return Text();
        start = static_cast<const unsigned char*>(comma) + 1;
    }
    const void* closing = std::memchr(start, ',', static_cast<std::size_t>(end - start));
    if (closing == nullptr) return Text();
    return Text(TextView(start, static_cast<int>(static_cast<const unsigned char*>(closing) - start)));
}

namespace {

// The fields of `line` whose commas are marked in `commas` (bit i: byte i,
// for the first `covered` bytes); bytes from there on are looked at one by
// one if the commas are not all found before.
EntryFields fieldsFromCommas(TextView line, std::uint64_t commas, int covered) {
    // The six commas of an entry stand in its first 64 bytes as a rule.
    int comma[6];
    int found = 0;
    for (; found < 6 && commas != 0; commas &= commas - 1) comma[found++] = lowestBit(commas);
    for (int i = covered; i < line.length && found < 6; ++i) {
        if (line.data[i] == ',') comma[found++] = i;
    }
    auto field = [&](int k) {
        if (found < k) return TextView();
        int start = comma[k - 2] + 1;
        return TextView(line.data + start, comma[k - 1] - start);
    };
    return EntryFields{field(2), field(4), field(6)};
}

}  // namespace

EntrySplit splitAnyEntryLine(TextView line) {
    LineMarks marks = lineMarksOf(line);
    EntrySplit split;
    split.fields = fieldsFromCommas(line, marks.commas, marks.covered);
    TextView phone = split.fields.phone;
    TextView location = split.fields.location;
    // Where a field starts among the marked bytes, -1 when it ends beyond
    // them. An empty field holds nothing wherever it stands.
    auto startWithin = [&](TextView field) {
        if (field.length == 0) return 0;
        int start = static_cast<int>(field.data - line.data);
        return start + field.length <= marks.covered ? start : -1;
    };
    int phoneStart = startWithin(phone);
    int locationStart = startWithin(location);
    if (phoneStart >= 0) {
        split.phone.known = true;
        split.phone.dashes = marksWithin(marks.dashes, phoneStart, phone.length);
    }
    // '@' and '(' all but never stand in a location, an operator's name or a
    // phone: one look over the three, and the two fields are searched only
    // when it finds one.
    bool odd = true;
    if (phoneStart >= 0 && locationStart >= 0) {
        int from = locationStart < phoneStart ? locationStart : phoneStart;
        int to = locationStart + location.length > phoneStart + phone.length ? locationStart + location.length
                                                                              : phoneStart + phone.length;
        odd = marksWithin(marks.odd, from, to - from) != 0;
    }
    if (odd) {
        split.phone.holdsAt = holdsByte(phone, '@');
        split.fieldsHoldOpening = holdsByte(location, '(') || holdsByte(phone, '(');
    }
    return split;
}

EntrySplit plainSplitOf(TextView line) {
    auto fieldView = [&](int k) {
        int commas = 0;
        int start = 0;
        for (int i = 0; i < line.length; ++i) {
            if (line.data[i] != ',') continue;
            if (++commas == k - 1) start = i + 1;
            if (commas == k) return TextView(line.data + start, i - start);
        }
        return TextView();
    };
    auto holds = [](TextView text, unsigned char ch) {
        for (int i = 0; i < text.length; ++i) {
            if (text.data[i] == ch) return true;
        }
        return false;
    };
    EntrySplit split;
    split.fields = EntryFields{fieldView(2), fieldView(4), fieldView(6)};
    TextView phone = split.fields.phone;
    int covered = line.length < 64 ? line.length : 64;
    split.phone.known = phone.length == 0 || phone.data - line.data + phone.length <= covered;
    if (split.phone.known) {
        for (int i = 0; i < phone.length; ++i) split.phone.dashes |= std::uint64_t{phone.data[i] == '-'} << i;
    }
    split.phone.holdsAt = holds(phone, '@');
    split.fieldsHoldOpening = holds(split.fields.location, '(') || holds(phone, '(');
    return split;
}

}  // namespace nl2veldran
