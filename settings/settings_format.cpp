#include "settings_format.h"

#include <algorithm>
#include <cstddef>

namespace tamrack {

namespace {

constexpr char Quote = '"';
constexpr char Comma = ',';
constexpr char Cr = '\r';
constexpr char Lf = '\n';

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == Cr || c == Lf;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks the file's bytes one value at a time.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_bytes(bytes) {}

    // The next value, or nothing when the file ends before one begins.
    std::optional<std::string> next() {
        while (m_pos < m_bytes.size() && isBlank(m_bytes[m_pos])) {
            ++m_pos;
        }
        if (m_pos == m_bytes.size()) {
            return std::nullopt;
        }
        return m_bytes[m_pos] == Quote ? quoted() : plain();
    }

private:
    std::string quoted() {
        const std::size_t begin = ++m_pos;
        // Line ends between the quotes belong to the value, as commas do.
        m_pos = std::min(m_bytes.find(Quote, begin), m_bytes.size());
        std::string value(m_bytes.substr(begin, m_pos - begin));
        // Past the closing quote, the rest of the value is dropped up to its end.
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != Comma && !isLineEnd(m_bytes[m_pos])) {
            ++m_pos;
        }
        consumeEnd();
        return value;
    }

    std::string plain() {
        const std::size_t begin = m_pos;
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != Comma && !isLineEnd(m_bytes[m_pos])) {
            ++m_pos;
        }
        std::size_t end = m_pos;
        while (end > begin && isBlank(m_bytes[end - 1])) {
            --end;
        }
        consumeEnd();
        return std::string(m_bytes.substr(begin, end - begin));
    }

    // Consumes the comma or line end that ends a value; CR LF counts as one line end.
    void consumeEnd() {
        if (m_pos == m_bytes.size()) {
            return;
        }
        const char c = m_bytes[m_pos++];
        if (c == Cr && m_pos < m_bytes.size() && m_bytes[m_pos] == Lf) {
            ++m_pos;
        }
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// The check box state that `text` gives by the number rules, or nothing.
std::optional<int> checkStateFromText(std::string_view text) {
    bool negative = false;
    bool signAllowed = true;
    bool inFraction = false;
    std::string integerDigits; // without leading zeros
    std::string fractionDigits;
    for (const char c : text) {
        if (isBlank(c)) {
            continue;
        }
        if (signAllowed && (c == '+' || c == '-')) {
            negative = c == '-';
            signAllowed = false;
        } else if (isDigit(c)) {
            signAllowed = false;
            if (inFraction) {
                fractionDigits.push_back(c);
            } else if (!integerDigits.empty() || c != '0') {
                integerDigits.push_back(c);
            }
        } else if (c == '.' && !inFraction) {
            signAllowed = false;
            inFraction = true;
        } else {
            break;
        }
    }
    // Anything of three or more integer digits is out of range whichever way it rounds, so
    // the digits never need to fit an integer type.
    if (integerDigits.size() > 2) {
        return std::nullopt;
    }
    int magnitude = 0;
    for (const char c : integerDigits) {
        magnitude = magnitude * 10 + (c - '0');
    }
    if (!fractionDigits.empty()) {
        const char first = fractionDigits.front();
        const bool restNonZero = fractionDigits.find_first_not_of('0', 1) != std::string::npos;
        const bool roundUp = first > '5' || (first == '5' && (restNonZero || magnitude % 2 == 1));
        if (roundUp) {
            ++magnitude;
        }
    }
    if (magnitude == 0) {
        return 0; // "-0.4" is zero too
    }
    if (negative || magnitude > 2) {
        return std::nullopt;
    }
    return magnitude;
}

} // namespace

std::optional<SettingsValues> ParseSettings(std::string_view fileBytes) {
    FieldReader reader(fileBytes);
    auto path = reader.next();
    if (!path) {
        return std::nullopt;
    }
    auto search = reader.next();
    if (!search) {
        return std::nullopt;
    }
    const auto stateText = reader.next();
    if (!stateText) {
        return std::nullopt;
    }
    const auto state = checkStateFromText(*stateText);
    if (!state) {
        return std::nullopt;
    }
    return SettingsValues{std::move(*path), std::move(*search), *state};
}

std::string FormatSettings(const SettingsValues& values) {
    const std::string lineEnd = "\r\n";
    return values.path + lineEnd + values.search + lineEnd + std::to_string(values.checkState) +
           lineEnd;
}

bool EndsAsFormatted(std::string_view tail) {
    return tail.size() == FormattedTailLength && tail.substr(0, 2) == "\r\n" && tail[2] >= '0' &&
           tail[2] <= '2' && tail.substr(3) == "\r\n";
}

} // namespace tamrack
