#include "mapline/dial_prefix.h"

namespace nl2veldran {

namespace {

// 0-based index of the first `ch` at or after `from`, or -1.
int indexOf(TextView text, unsigned char ch, int from) {
    for (int i = from; i < text.length; ++i) {
        if (text.data[i] == ch) return i;
    }
    return -1;
}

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
        t = concat("49@", t);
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
            t = concat("49@", t);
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

// The field as the rules read it once a dash is put after an undashed
// country code (4940-... reads 49-40-...), without copying it: `phone`
// itself, or "49-" followed by what comes after its "49". Only for fields
// short enough that no step of the rules cuts them.
struct DashedPhone {
    TextView phone;
    bool dashInserted;

    int length() const { return phone.length + (dashInserted ? 1 : 0); }
    // 0-based index of the n-th dash (n from 1), or -1.
    int dash(int n) const {
        int from = 0;
        if (dashInserted) {
            if (n == 1) return 2;
            --n;
            from = 2;
        }
        int at = -1;
        for (; n > 0; --n) {
            at = indexOf(phone, '-', from);
            if (at < 0) return -1;
            from = at + 1;
        }
        return dashInserted ? at + 1 : at;
    }
    // Appends its first `count` characters to `text`.
    void appendStart(Text& text, int count) const {
        if (!dashInserted || count <= 2) {
            text.append(sliceView(phone, 1, count));
            return;
        }
        text.append("49-");
        text.append(sliceView(phone, 3, count - 3));
    }
};

DashedPhone dashedPhoneOf(TextView phone) { return DashedPhone{phone, hasUndashedCountryCode(phone)}; }

// Whether the steps of the rules must be taken one by one: for a field with
// an '@' of its own, and for one so long that "49@" or the inserted dash
// would take a text past 255 characters.
bool needsStepwiseRule(TextView phone) { return phone.length > 250 || indexOf(phone, '@', 0) >= 0; }

}  // namespace

bool hasUndashedCountryCode(TextView phone) {
    return startsWith(phone, "49") && !(phone.length >= 3 && phone.data[2] == '-');
}

// In a field without '@' the rule's effect is plain: with two dashes or
// more, the text before the second; with one, 49- and the text before it;
// then "#". Most fields are made that way, and without the rule's copies.
Text nodeDialPrefix(TextView phone) {
    if (needsStepwiseRule(phone)) return stepwiseNodeDialPrefix(Text(phone));
    DashedPhone t = dashedPhoneOf(phone);
    int first = t.dash(1);
    if (first < 0) return Text(NoDialPrefix);
    int second = t.dash(2);
    Text prefix(TextView{});
    if (second < 0) {
        prefix.append("49-");
        t.appendStart(prefix, first);
    } else {
        t.appendStart(prefix, second);
    }
    prefix.append('#');
    return prefix;
}

// In a field without '@' the only '@' the rule makes marks the first dash,
// so its steps can be taken on the positions of the dashes.
Text pointDialPrefix(TextView phone) {
    if (needsStepwiseRule(phone)) return stepwisePointDialPrefix(Text(phone));
    if (indexOf(phone, '-', 0) < 0) return Text(NoDialPrefix);
    DashedPhone t = dashedPhoneOf(phone);
    int first = t.dash(1);
    int second = t.dash(2);
    Text prefix(TextView{});
    if (second >= 0) {
        // The text before the second dash with its first dash marked '@';
        // the third character then becomes '-', which takes the mark back
        // only where the country code has two digits (1-212-... gives 1@-12#).
        t.appendStart(prefix, second);
        setCharAt(prefix, first + 1, '@');
        prefix.append('#');
        if (prefix.length() >= 3) setCharAt(prefix, 3, '-');
    } else if (!startsWith(phone, "49")) {
        // Area code and number only: the country is 49.
        prefix.append("49-");
        t.appendStart(prefix, first);
        prefix.append('#');
    } else if (t.length() <= 9) {
        // 49-... with too few digits to hold an area code.
        return Text(NoDialPrefix);
    } else {
        // 49-... without a second dash: keep four digits of area code.
        t.appendStart(prefix, 7);
        prefix.append('#');
    }
    // The trunk prefix 0 of an area code is not dialled from abroad.
    if (prefix.length() >= 4 && charAt(prefix, 4) == '0') deleteAt(prefix, 4, 1);
    return prefix;
}

}  // namespace nl2veldran
