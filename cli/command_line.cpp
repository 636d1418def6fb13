#include "command_line.h"

#include "shared/utf8.h"

#include <charconv>

namespace tamrack::cli {

namespace {

constexpr std::string_view ChunkSizeOption = "--chunk-size=";

// Reads a number of at most `maximum` (and at least `minimum`) into `value`.
bool parseNumber(std::string_view text, std::size_t minimum, std::size_t maximum,
                 std::size_t& value) {
    std::size_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        parsed < minimum || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

CommandLine usageError(std::string message) {
    CommandLine result;
    result.action = CommandAction::UsageError;
    result.error = std::move(message);
    return result;
}

// Walks the options one at a time, so a short option's value and a long option's value are
// found in the same places whatever form they take.
class OptionReader {
public:
    explicit OptionReader(std::span<const std::string> arguments) : m_arguments(arguments) {}

    std::size_t next() const { return m_next; }

    // The value of the option just read: the rest of its argument, or the next argument.
    // False when there is none.
    bool takeValue(std::string_view rest, std::string& value) {
        if (!rest.empty()) {
            value = std::string(rest);
            return true;
        }
        if (m_next >= m_arguments.size()) {
            return false;
        }
        value = m_arguments[m_next++];
        return true;
    }
    const std::string& advance() { return m_arguments[m_next++]; }
    bool atEnd() const { return m_next >= m_arguments.size(); }
    const std::string& peek() const { return m_arguments[m_next]; }

private:
    std::span<const std::string> m_arguments;
    std::size_t m_next = 0;
};

enum class ListChoice { None, With, Without };

struct Choices {
    bool high = false;
    bool whole = false;
    bool count = false;
    bool json = false;
    ListChoice list = ListChoice::None;
    bool contextGiven = false;
};

} // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    CommandLine result;
    Choices choices;
    OptionReader reader(arguments);
    while (!reader.atEnd()) {
        const std::string argument = reader.peek();
        if (argument == "--") {
            reader.advance();
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            break; // DIGITS; a lone "-" is not an option either
        }
        reader.advance();
        if (argument == "--help") {
            result.action = CommandAction::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandAction::Version;
            return result;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            const std::string_view attached =
                hasValue ? std::string_view(argument).substr(equals + 1) : std::string_view();
            std::string value;
            // A long option that takes a number: "--jobs=4" or "--jobs 4".
            const auto numberOption = [&](std::size_t minimum, std::size_t maximum,
                                          std::size_t& into) -> std::string {
                if (hasValue) {
                    value = std::string(attached);
                } else if (!reader.takeValue({}, value)) {
                    return "option '" + name + "' needs a number";
                }
                if (!parseNumber(value, minimum, maximum, into)) {
                    return "invalid number in '" + name + " " + value + "'";
                }
                return {};
            };
            std::string problem;
            const auto flag = [&](bool& into) {
                if (hasValue) {
                    problem = "option '" + name + "' takes no value";
                }
                into = true;
            };
            if (name == "--high") {
                flag(choices.high);
            } else if (name == "--whole") {
                flag(choices.whole);
            } else if (name == "--count") {
                flag(choices.count);
            } else if (name == "--recursive") {
                flag(result.recursive);
            } else if (name == "--follow") {
                flag(result.followLinks);
            } else if (name == "--null") {
                flag(result.nullAfterName);
            } else if (name == "--json") {
                flag(choices.json);
            } else if (name == "--no-progress") {
                bool off = false;
                flag(off);
                result.progress = !off;
            } else if (name == "--files-with-matches" || name == "--files-without-match") {
                bool set = false;
                flag(set);
                const ListChoice list =
                    name == "--files-with-matches" ? ListChoice::With : ListChoice::Without;
                if (choices.list != ListChoice::None && choices.list != list) {
                    return usageError(
                        "--files-with-matches and --files-without-match cannot be used together");
                }
                choices.list = list;
            } else if (name == "--jobs") {
                problem = numberOption(1, MaxJobs, result.jobs);
            } else if (name == "--context") {
                problem = numberOption(0, MaxContext, result.contextBefore);
                result.contextAfter = result.contextBefore;
                choices.contextGiven = true;
            } else if (name == "--after-context") {
                problem = numberOption(0, MaxContext, result.contextAfter);
                choices.contextGiven = true;
            } else if (name == "--before-context") {
                problem = numberOption(0, MaxContext, result.contextBefore);
                choices.contextGiven = true;
            } else if (name == "--color" || name == "--colour") {
                if (!hasValue || attached == "auto") {
                    result.color = ColorChoice::Auto;
                } else if (attached == "always") {
                    result.color = ColorChoice::Always;
                } else if (attached == "never") {
                    result.color = ColorChoice::Never;
                } else {
                    problem = "invalid value in '" + argument + "' (auto, always or never)";
                }
            } else if (name + "=" == ChunkSizeOption && hasValue) {
                if (!parseNumber(attached, 1, MaxChunkSize, result.chunkSize)) {
                    problem = "invalid chunk size in '" + argument + "'";
                }
            } else {
                problem = "unknown option '" + argument + "'";
            }
            if (!problem.empty()) {
                return usageError(problem);
            }
            continue;
        }
        // Short options, perhaps bundled: "-rl", "-C4", "-j 4".
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const char letter = argument[i];
            const std::string_view rest = std::string_view(argument).substr(i + 1);
            std::size_t* numberInto = nullptr;
            std::size_t minimum = 0;
            std::size_t maximum = MaxContext;
            switch (letter) {
            case 'r':
                result.recursive = true;
                continue;
            case 'L':
                result.followLinks = true;
                continue;
            case 'l':
                if (choices.list == ListChoice::Without) {
                    return usageError(
                        "--files-with-matches and --files-without-match cannot be used together");
                }
                choices.list = ListChoice::With;
                continue;
            case '0':
                result.nullAfterName = true;
                continue;
            case 'j':
                numberInto = &result.jobs;
                minimum = 1;
                maximum = MaxJobs;
                break;
            case 'C':
            case 'A':
            case 'B':
                numberInto = letter == 'A' ? &result.contextAfter : &result.contextBefore;
                choices.contextGiven = true;
                break;
            default:
                return usageError(argument.size() == 2 || i == 1
                                      ? "unknown option '" + argument + "'"
                                      : "unknown option '-" + std::string(1, letter) + "' in '" +
                                            argument + "'");
            }
            std::string value;
            // Built whole rather than as "-" + a string: GCC 12 warns falsely (-Wrestrict) about
            // the insert that operator+ makes into a temporary string in a Release build.
            const std::string shown{'-', letter};
            if (!reader.takeValue(rest, value)) {
                return usageError("option '" + shown + "' needs a number");
            }
            if (!parseNumber(value, minimum, maximum, *numberInto)) {
                return usageError("invalid number in '" + shown + " " + value + "'");
            }
            if (letter == 'C') {
                result.contextAfter = result.contextBefore;
            }
            break; // the value took the rest of the argument
        }
    }
    if (choices.high && choices.whole) {
        return usageError("--high and --whole cannot be used together");
    }
    result.bits = choices.high    ? BitChoice::High
                  : choices.whole ? BitChoice::Whole
                                  : BitChoice::Low;
    const int modes =
        int{choices.count} + int{choices.json} + int{choices.list != ListChoice::None};
    if (modes > 1) {
        return usageError("only one of --count, --json, --files-with-matches and "
                          "--files-without-match can be used");
    }
    // Context rows belong to match lines: every other output would drop them without a word.
    if (choices.contextGiven && modes > 0) {
        const char* const mode = choices.count                      ? "--count"
                                 : choices.json                     ? "--json"
                                 : choices.list == ListChoice::With ? "--files-with-matches"
                                                                    : "--files-without-match";
        return usageError(std::string(mode) + " cannot be used with context (-C, -A, -B)");
    }
    result.showContext = choices.contextGiven;
    result.mode = choices.count                         ? OutputMode::Count
                  : choices.json                        ? OutputMode::Json
                  : choices.list == ListChoice::With    ? OutputMode::FilesWithMatches
                  : choices.list == ListChoice::Without ? OutputMode::FilesWithoutMatch
                                                        : OutputMode::Lines;
    if (reader.atEnd()) {
        return usageError("missing DIGITS");
    }
    result.digits = reader.advance();
    if (reader.atEnd()) {
        return usageError("missing FILE");
    }
    result.files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(reader.next()),
                        arguments.end());
    return result;
}

std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        std::size_t length = DecodeUtf8Sequence(bytes, codePoint);
        if (length == 0) {
            codePoint = 0xFFFD;
            length = 1;
        }
        AppendUtf16(text, codePoint);
        bytes.remove_prefix(length);
    }
    return text;
}

} // namespace tamrack::cli
