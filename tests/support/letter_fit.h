#pragma once

// The current-activity list's column fitting as the main window did it before it was made fast: a
// measurement for every letter added or padded. Kept as the reference the fast fitting must agree
// with.

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>

namespace testing_support {

inline QString referenceFit(const std::function<int(const QString&)>& width, const QString& letterA,
                            const QString& text, int widthTwips) {
    const int widthOfA = std::max(1, width(letterA));
    const int widthOfSpace = std::max(1, width(QStringLiteral(" ")));
    const int a = static_cast<int>(std::lround(static_cast<double>(widthTwips) / widthOfA));
    QString result;
    if (text.size() < a) {
        result = text;
        const int first = (widthTwips - width(result)) / widthOfSpace - 1;
        if (first > 0)
            result += QString(first, QLatin1Char(' '));
    } else {
        result = text.left(std::max(0, a - 1));
        qsizetype next = result.size();
        while (next < text.size() && width(result + text[next]) < widthTwips - widthOfA)
            result += text[next++];
    }
    while (width(result) < widthTwips)
        result += QLatin1Char(' ');
    return result;
}

} // namespace testing_support
