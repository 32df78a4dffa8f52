#include "mapline/dial_prefix.h"

#include <cassert>
#include <cstring>

#include "text/byte_words.h"

namespace nl2veldran {

// The node rule step by step, as it reads with the '@' it uses to mark the
// first dash; only fields that hold an '@' of their own need it.
Text stepwiseNodeDialPrefix(Text t) {
    if (hasUndashedCountryCode(t)) insertAt("-", t, 3);
    int firstDash = find("-", t);
    if (firstDash == 0) return Text(NoDialPrefix);
    // '@' marks the first dash while the second is looked for.
    setCharAt(t, firstDash, '@');
    if (find("-", t) == 0) {
        // Area code and number only: the country is 49.
        setCharAt(t, find("@", t), '-');
        t = join({"49@", t});
    }
    t = slice(t, 1, find("-", t) - 1);
    t.append('#');
    int mark = find("@", t);
    if (mark > 0) setCharAt(t, mark, '-');
    return t;
}

// The point rule step by step, for fields that hold an '@' of their own.
Text stepwisePointDialPrefix(Text t) {
    if (find("-", t) == 0) return Text(NoDialPrefix);
    if (hasUndashedCountryCode(t)) insertAt("-", t, 3);
    setCharAt(t, find("-", t), '@');
    if (find("-", t) == 0) {
        if (!startsWith(t, "49")) {
            setCharAt(t, find("@", t), '-');
            t = join({"49@", t});
        } else if (t.length() <= 9) {
            // 49-... with too few digits to hold an area code.
            return Text(NoDialPrefix);
        } else {
            // 49-... without a second dash: keep four digits of area code.
            setCharAt(t, 8, '-');
        }
    }
    t = slice(t, 1, find("-", t) - 1);
    t.append('#');
    if (t.length() >= 3) setCharAt(t, 3, '-');
    // The trunk prefix 0 of an area code is not dialled from abroad.
    if (t.length() >= 4 && charAt(t, 4) == '0') deleteAt(t, 4, 1);
    return t;
}

namespace {

// What the rules look at in a field, found in one walk over it: whether it
// holds an '@' or a dash of its own, and where the first two dashes stand
// once a dash is put after an undashed country code (4940-... reads
// 49-40-...). The field is not copied: it reads as `phone`, or as "49-"
// followed by what comes after its "49".
struct DashedPhone {
    TextView phone;
    bool dashInserted = false;
    bool holdsMark = false;  // an '@'
    bool holdsDash = false;
    int firstDash = -1;  // 0-based, in the field as the rules read it; -1 when missing
    int secondDash = -1;

    int length() const { return phone.length + (dashInserted ? 1 : 0); }
    // Puts its first `count` characters at `to`; returns the end of them.
    unsigned char* putStart(unsigned char* to, int count, const unsigned char* readableEnd) const {
        if (!dashInserted || count <= 2) return putPart(to, phone.data, count, readableEnd);
        std::memcpy(to, "49-", 3);
        return putPart(to + 3, phone.data + 2, count - 3, readableEnd);
    }
};

inline DashedPhone dashedPhoneOf(TextView phone, const PhoneMarks& marks) {
    DashedPhone t;
    t.phone = phone;
    t.dashInserted = hasUndashedCountryCode(phone);
    int dashes[2] = {-1, -1};
    int found = 0;
    if (marks.known) {
        // The line's one pass found them.
        std::uint64_t dashBits = marks.dashes;
        t.holdsMark = marks.holdsAt;
        for (; found < 2 && dashBits != 0; ++found, dashBits &= dashBits - 1) dashes[found] = lowestBit(dashBits);
    } else if (phone.length <= 64) {
        // Every line has a phone field: its dashes are read off their bits.
        std::uint64_t dashBits = bytePositions(phone, '-');
        t.holdsMark = bytePositions(phone, '@') != 0;
        for (; found < 2 && dashBits != 0; ++found, dashBits &= dashBits - 1) dashes[found] = lowestBit(dashBits);
    } else {
        for (int i = 0; i < phone.length; ++i) {
            unsigned char ch = phone.data[i];
            if (ch == '@') {
                t.holdsMark = true;
            } else if (ch == '-' && found < 2) {
                dashes[found++] = i;
            }
        }
    }
    t.holdsDash = found > 0;
    if (t.dashInserted) {
        t.firstDash = 2;
        t.secondDash = dashes[0] < 0 ? -1 : dashes[0] + 1;
    } else {
        t.firstDash = dashes[0];
        t.secondDash = dashes[1];
    }
    return t;
}

// Whether the steps of the rules must be taken one by one: for a field with
// an '@' of its own, and for one so long that "49@" or the inserted dash
// would take a text past 255 characters.
bool needsStepwiseRule(const DashedPhone& t) { return t.phone.length > 250 || t.holdsMark; }

// The marker, the whole literal read in one store with its end.
void putNoDialPrefix(DialPrefix& prefix) {
    static_assert(sizeof("49-00Fehler => ") == 16, "the marker and its end fill one store");
    std::memcpy(prefix.bytes, NoDialPrefix, 16);
    prefix.length = 15;
}

void putText(DialPrefix& prefix, const Text& text) {
    moveBytes(prefix.bytes, TextView(text).data, text.length());
    prefix.length = text.length();
}

}  // namespace

// In a field without '@' the rule's effect is plain: with two dashes or
// more, the text before the second; with one, 49- and the text before it;
// then "#". Most fields are made that way, and without the rule's copies.
void putNodeDialPrefix(DialPrefix& prefix, TextView phone, const PhoneMarks& marks, const unsigned char* readableEnd) {
    DashedPhone t = dashedPhoneOf(phone, marks);
    if (needsStepwiseRule(t)) {
        putText(prefix, stepwiseNodeDialPrefix(Text(phone)));
        return;
    }
    if (t.firstDash < 0) {
        putNoDialPrefix(prefix);
        return;
    }
    unsigned char* to = prefix.bytes;
    if (t.secondDash < 0) {
        std::memcpy(to, "49-", 3);
        to = t.putStart(to + 3, t.firstDash, readableEnd);
    } else {
        to = t.putStart(to, t.secondDash, readableEnd);
    }
    *to++ = '#';
    prefix.length = static_cast<int>(to - prefix.bytes);
    assert(prefix.length <= Text::capacity() && "a field of at most 250 characters gives no longer prefix");
}

// In a field without '@' the only '@' the rule makes marks the first dash,
// so its steps can be taken on the positions of the dashes.
void putPointDialPrefix(DialPrefix& prefix, TextView phone, const PhoneMarks& marks, const unsigned char* readableEnd) {
    DashedPhone t = dashedPhoneOf(phone, marks);
    if (needsStepwiseRule(t)) {
        putText(prefix, stepwisePointDialPrefix(Text(phone)));
        return;
    }
    if (!t.holdsDash) {
        putNoDialPrefix(prefix);
        return;
    }
    unsigned char* bytes = prefix.bytes;
    unsigned char* to = bytes;
    if (t.secondDash >= 0) {
        // The text before the second dash with its first dash marked '@';
        // the third character then becomes '-', which takes the mark back
        // only where the country code has two digits (1-212-... gives 1@-12#).
        to = t.putStart(to, t.secondDash, readableEnd);
        bytes[t.firstDash] = '@';
        *to++ = '#';
        if (to - bytes >= 3) bytes[2] = '-';
    } else if (!startsWith(phone, "49")) {
        // Area code and number only: the country is 49.
        std::memcpy(to, "49-", 3);
        to = t.putStart(to + 3, t.firstDash, readableEnd);
        *to++ = '#';
    } else if (t.length() <= 9) {
        // 49-... with too few digits to hold an area code.
        putNoDialPrefix(prefix);
        return;
    } else {
        // 49-... without a second dash: keep four digits of area code.
        to = t.putStart(to, 7, readableEnd);
        *to++ = '#';
    }
    int length = static_cast<int>(to - bytes);
    // The trunk prefix 0 of an area code is not dialled from abroad.
    if (length >= 4 && bytes[3] == '0') {
        moveBytes(bytes + 3, bytes + 4, length - 4);
        --length;
    }
    prefix.length = length;
    assert(prefix.length <= Text::capacity() && "a field of at most 250 characters gives no longer prefix");
}

bool hasUndashedCountryCode(TextView phone) {
    return startsWith(phone, "49") && !(phone.length >= 3 && phone.data[2] == '-');
}

Text nodeDialPrefix(TextView phone, const PhoneMarks& marks) {
    DialPrefix prefix;
    putNodeDialPrefix(prefix, phone, marks, phone.data + phone.length);
    return Text(prefix);
}

Text pointDialPrefix(TextView phone, const PhoneMarks& marks) {
    DialPrefix prefix;
    putPointDialPrefix(prefix, phone, marks, phone.data + phone.length);
    return Text(prefix);
}

}  // namespace nl2veldran
