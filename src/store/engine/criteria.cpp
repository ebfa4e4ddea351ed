// The criteria FindFirst understands, parsed rather than handed to SQL:
//   Field = 12        [Field Name] = -3.5
//   Field = 'text'    with '' and "" standing for one quote each
//   Field Like "pre*" a Like pattern: * ? # [list] [!list], case-insensitive
// and <> in place of =. A vertical bar anywhere is refused, as the engine always has.

#include "store/engine/detail.h"

#include <cstdlib>

namespace dao::detail {

namespace {

// Marked noreturn, so each caller relies on raise leaving by exception; the message quotes the
// whole criteria text, not the part that failed.
[[noreturn]] void syntaxError(const QString& criteria) {
    raise(errSyntaxInExpression, QStringLiteral("Syntax error in query expression '%1'.").arg(criteria));
}

void skipSpaces(const QString& s, qsizetype& i) {
    while (i < s.size() && s[i].isSpace())
        ++i;
}

// Both pattern and text characters go through this, so every comparison below is case-insensitive,
// non-ASCII letters included.
QChar fold(QChar c) {
    return c.toCaseFolded();
}

// Matches one pattern element at pattern[p] against ch; advances p past the element.
bool elementMatches(const QString& pattern, qsizetype& p, QChar ch) {
    // Precondition: p < pattern.size(); likeMatch checks this before each call.
    const QChar pc = pattern[p];
    if (pc == QLatin1Char('?')) {
        ++p;
        return true;
    }
    if (pc == QLatin1Char('#')) {
        ++p;
        return ch.isDigit();
    }
    // The list runs to the next ']', whose presence validLikePattern checks before parseCriterion
    // accepts a Like pattern.
    if (pc == QLatin1Char('[')) {
        const qsizetype close = pattern.indexOf(QLatin1Char(']'), p + 1);
        QString list = pattern.mid(p + 1, close - p - 1);
        p = close + 1;
        bool negate = false;
        // "!" negates only when something follows it, so "[!]" matches a literal '!'.
        if (list.startsWith(QLatin1Char('!')) && list.size() > 1) {
            negate = true;
            list.remove(0, 1);
        }
        bool found = false;
        const QChar c = fold(ch);
        for (qsizetype k = 0; k < list.size() && !found; ++k) {
            // A range needs a character on each side of '-': in "[a-c]" k=0 gives 'a'..'c'; in
            // "[a-]" k+2 is not below 2, so 'a' and '-' are each matched literally.
            if (k + 2 < list.size() && list[k + 1] == QLatin1Char('-')) {
                found = c >= fold(list[k]) && c <= fold(list[k + 2]);
                k += 2;
            } else {
                found = c == fold(list[k]);
            }
        }
        // Found and not negated, or not found and negated.
        return found != negate;
    }
    ++p;
    return fold(pc) == fold(ch);
}

} // namespace

// Only checks that every '[' has a closing ']'; a list's contents are passed over, so a '[' inside
// a list needs no ']' of its own.
bool validLikePattern(const QString& pattern) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return false;
            i = close;
        }
    }
    return true;
}

bool likeMatch(const QString& text, const QString& pattern) {
    // The usual case, a typed prefix and "*", needs no backtracking.
    if (pattern.endsWith(QLatin1Char('*'))) {
        bool plain = true;
        for (qsizetype i = 0; i + 1 < pattern.size() && plain; ++i) {
            const QChar c = pattern[i];
            plain = c != QLatin1Char('*') && c != QLatin1Char('?') && c != QLatin1Char('#') &&
                    c != QLatin1Char('[');
        }
        if (plain)
            return text.startsWith(QStringView(pattern).chopped(1), Qt::CaseInsensitive);
    }
    // Greedy matching with one remembered star, enough for single-character elements.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            qsizetype next = p;
            if (elementMatches(pattern, next, text[t])) {
                p = next;
                ++t;
                continue;
            }
        }
        // With no star seen, a mismatch, or text left over after the pattern ends, is final.
        if (starP < 0)
            return false;
        p = starP;
        t = ++starT;
    }
    // Trailing stars match empty text; any other element left over means the text ran out first.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

Criterion parseCriterion(const QString& criteria, const std::function<int(const QString&)>& fieldOf) {
    // A bar is refused even inside a quoted value.
    if (criteria.contains(QLatin1Char('|')))
        syntaxError(criteria);
    Criterion c;
    qsizetype i = 0;
    skipSpaces(criteria, i);

    // the field
    QString field;
    // A bracketed name may hold spaces; a bare name takes only letters, digits, '_' and '/'.
    if (i < criteria.size() && criteria[i] == QLatin1Char('[')) {
        const qsizetype close = criteria.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            syntaxError(criteria);
        field = criteria.mid(i + 1, close - i - 1);
        i = close + 1;
    } else {
        const qsizetype start = i;
        while (i < criteria.size() && (criteria[i].isLetterOrNumber() || criteria[i] == QLatin1Char('_') ||
                                       criteria[i] == QLatin1Char('/')))
            ++i;
        field = criteria.mid(start, i - start);
    }
    if (field.isEmpty())
        syntaxError(criteria);
    c.field = fieldOf(field);
    // fieldOf answers a negative index for a name the recordset does not have.
    if (c.field < 0)
        raise(errUnknownField, QStringLiteral("'%1' is not a valid field name or expression.").arg(field));

    // the comparison
    skipSpaces(criteria, i);
    if (criteria.mid(i, 2) == QLatin1String("<>")) {
        c.op = Criterion::NotEqual;
        i += 2;
    } else if (i < criteria.size() && criteria[i] == QLatin1Char('=')) {
        c.op = Criterion::Equal;
        ++i;
    } else if (criteria.mid(i, 4).compare(QLatin1String("like"), Qt::CaseInsensitive) == 0 &&
               (i + 4 >= criteria.size() || criteria[i + 4].isSpace() ||
                criteria[i + 4] == QLatin1Char('\'') || criteria[i + 4] == QLatin1Char('"'))) {
        c.op = Criterion::Like;
        i += 4;
    } else {
        syntaxError(criteria);
    }

    // the value: a quoted text or a number
    skipSpaces(criteria, i);
    if (i >= criteria.size())
        syntaxError(criteria);
    const QChar first = criteria[i];
    // Either quote may open the value. A doubled opening quote stands for one: 'it''s' gives it's;
    // a doubled quote of the other kind also gives one, and a single one is kept: 'say ""hi""'
    // gives say "hi".
    if (first == QLatin1Char('\'') || first == QLatin1Char('"')) {
        const QChar other = first == QLatin1Char('\'') ? QLatin1Char('"') : QLatin1Char('\'');
        QString text;
        bool closed = false;
        ++i;
        while (i < criteria.size()) {
            const QChar ch = criteria[i];
            if (ch == first) {
                if (i + 1 < criteria.size() && criteria[i + 1] == first) {
                    text += first;
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            // a doubled quote of the other kind also stands for one
            if (ch == other && i + 1 < criteria.size() && criteria[i + 1] == other) {
                text += other;
                i += 2;
                continue;
            }
            text += ch;
            ++i;
        }
        if (!closed)
            syntaxError(criteria);
        c.value = text;
    } else {
        // A Like pattern must be quoted.
        if (c.op == Criterion::Like)
            syntaxError(criteria);
        const qsizetype start = i;
        // Takes an optional sign, then digits and dots; anything else left, as in "12abc", is
        // refused by the end check below.
        if (criteria[i] == QLatin1Char('-') || criteria[i] == QLatin1Char('+'))
            ++i;
        while (i < criteria.size() && (criteria[i].isDigit() || criteria[i] == QLatin1Char('.')))
            ++i;
        const QStringView digits = QStringView(criteria).mid(start, i - start);
        bool ok = false;
        // Whole numbers (the usual "[ID] = 123") are read and written back without going through
        // a double's text conversion, which gives the same text for them.
        if (!digits.contains(QLatin1Char('.'))) {
            const qint64 whole = digits.toLongLong(&ok);
            // Zero and magnitudes above 2^53, past which a double no longer holds every whole
            // number exactly, go the double path instead; "[ID] = 123" gives value 123.0 and text
            // "123".
            ok = ok && whole != 0 && std::abs(whole) <= (qint64(1) << 53);
            if (ok) {
                c.value = static_cast<double>(whole);
                c.text = QString::number(whole);
            }
        }
        if (!ok) {
            // A lone sign or "1.2.3" fails here too and is a syntax error.
            const double number = digits.toDouble(&ok);
            if (!ok)
                syntaxError(criteria);
            c.value = number;
        }
        c.numeric = true;
    }
    skipSpaces(criteria, i);
    if (i != criteria.size())
        syntaxError(criteria);
    // Only the whole-number path sets text; otherwise it comes from the value, so a quoted value
    // is its own text.
    if (c.text.isNull())
        c.text = c.value.toString();
    if (c.op == Criterion::Like) {
        if (!validLikePattern(c.text))
            syntaxError(criteria);
        // Mirrors likeMatch's fast path once here, so matches need not rescan the pattern for
        // every row: "Smith*" gives prefix "Smith".
        c.prefixOnly = c.text.endsWith(QLatin1Char('*'));
        for (qsizetype k = 0; k + 1 < c.text.size() && c.prefixOnly; ++k) {
            const QChar ch = c.text[k];
            c.prefixOnly = ch != QLatin1Char('*') && ch != QLatin1Char('?') && ch != QLatin1Char('#') &&
                           ch != QLatin1Char('[');
        }
        if (c.prefixOnly)
            c.prefix = c.text.chopped(1);
    }
    return c;
}

bool matches(const Criterion& c, const QVariant& value) {
    // A null or invalid value matches no criterion, not even <>.
    if (value.isNull() || !value.isValid())
        return false;
    // Only a text value against a text criterion takes this path; a numeric criterion compares as
    // numbers below even on text columns.
    if (value.typeId() == QMetaType::QString && !c.numeric) {
        // the list columns searched on every key are text: compare without copying
        const QString& s = *static_cast<const QString*>(value.constData());
        switch (c.op) {
        case Criterion::Like:
            return c.prefixOnly ? s.startsWith(c.prefix, Qt::CaseInsensitive) : likeMatch(s, c.text);
        case Criterion::Equal:
            return s.compare(c.text, Qt::CaseInsensitive) == 0;
        case Criterion::NotEqual:
            return s.compare(c.text, Qt::CaseInsensitive) != 0;
        }
    }
    bool equal = false;
    switch (c.op) {
    case Criterion::Like:
        return likeMatch(value.toString(), c.text);
    case Criterion::Equal:
    case Criterion::NotEqual:
        if (c.numeric) {
            bool ok = false;
            // Text values are trimmed before parsing: " 12 " equals 12. A value that does not
            // parse is unequal, so <> matches it.
            const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                  : value.toDouble(&ok);
            equal = ok && v == c.value.toDouble();
        } else {
            equal = value.toString().compare(c.value.toString(), Qt::CaseInsensitive) == 0;
        }
        return c.op == Criterion::Equal ? equal : !equal;
    }
    return false;
}

} // namespace dao::detail
