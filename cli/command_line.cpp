#include "command_line.h"

#include "shared/utf8.h"

#include <charconv>
#include <optional>

namespace tamrack::cli {

namespace {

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

enum class ListChoice { None, With, Without };

// The command line as the options build it, with the choices that decide its fields only
// together, once every option has been read.
struct Parsing : CommandLine {
    bool high = false;
    bool whole = false;
    bool count = false;
    bool json = false;
    ListChoice list = ListChoice::None;
    bool contextGiven = false;
};

// What follows an option's name.
enum class Takes {
    Nothing,  // a flag; a long one given a value ("--count=1") is refused
    Number,   // "-j4", "-j 4", "--jobs=4" or "--jobs 4"
    Word,     // only after "=", and may be left out: "--color" or "--color=never"
    WordOnly, // only after "=", and may not be left out: "--chunk-size=4096"
    Alone,    // the whole argument, never with a value: "--help"
};

// An option's value as the option's setter gets it.
struct Given {
    std::string_view shown;               // the option as the messages name it: "-j", "--jobs"
    std::optional<std::string_view> word; // Takes::Word(Only): what came after "="
    std::size_t number = 0;               // Takes::Number
};

// Sets what the option's fields cannot say; a problem in the value comes back as the usage
// error.
using Setter = std::string (*)(Parsing& parsing, const Given& given);

struct Option {
    char letter = '\0';              // '\0': none
    std::string_view name = {};      // "--" and the long name
    std::string_view otherName = {}; // the same option spelt otherwise; empty: none
    Takes takes = Takes::Nothing;
    bool Parsing::*flag = nullptr;              // set to true
    std::size_t Parsing::*number = nullptr;     // Takes::Number: where it goes
    std::size_t Parsing::*alsoNumber = nullptr; // and a second place (-C: both sides)
    std::size_t minimum = 0;                    // Takes::Number
    std::size_t maximum = 0;
    Setter set = nullptr;
};

// Taking -l's side, or --files-without-match's, is the one choice refused as soon as it is made.
std::string chooseList(Parsing& parsing, ListChoice list) {
    if (parsing.list != ListChoice::None && parsing.list != list) {
        return "--files-with-matches and --files-without-match cannot be used together";
    }
    parsing.list = list;
    return {};
}

std::string chooseColor(Parsing& parsing, const Given& given) {
    if (!given.word || *given.word == "auto") {
        parsing.color = ColorChoice::Auto;
    } else if (*given.word == "always") {
        parsing.color = ColorChoice::Always;
    } else if (*given.word == "never") {
        parsing.color = ColorChoice::Never;
    } else {
        return "invalid value in '" + std::string(given.shown) + "=" + std::string(*given.word) +
               "' (auto, always or never)";
    }
    return {};
}

std::string chooseChunkSize(Parsing& parsing, const Given& given) {
    if (!parseNumber(*given.word, 1, MaxChunkSize, parsing.chunkSize)) {
        return "invalid chunk size in '" + std::string(given.shown) + "=" +
               std::string(*given.word) + "'";
    }
    return {};
}

// The options in the order of the manual page.
constexpr Option Options[] = {
    {.name = "--high", .flag = &Parsing::high},
    {.name = "--whole", .flag = &Parsing::whole},
    {.name = "--count", .flag = &Parsing::count},
    {.letter = 'r', .name = "--recursive", .flag = &Parsing::recursive},
    {.letter = 'L', .name = "--follow", .flag = &Parsing::followLinks},
    {.letter = 'j',
     .name = "--jobs",
     .takes = Takes::Number,
     .number = &Parsing::jobs,
     .minimum = 1,
     .maximum = MaxJobs},
    {.letter = 'l',
     .name = "--files-with-matches",
     .set = [](Parsing& p, const Given&) { return chooseList(p, ListChoice::With); }},
    {.name = "--files-without-match",
     .set = [](Parsing& p, const Given&) { return chooseList(p, ListChoice::Without); }},
    {.letter = '0', .name = "--null", .flag = &Parsing::nullAfterName},
    {.letter = 'C',
     .name = "--context",
     .takes = Takes::Number,
     .flag = &Parsing::contextGiven,
     .number = &Parsing::contextBefore,
     .alsoNumber = &Parsing::contextAfter,
     .maximum = MaxContext},
    {.letter = 'A',
     .name = "--after-context",
     .takes = Takes::Number,
     .flag = &Parsing::contextGiven,
     .number = &Parsing::contextAfter,
     .maximum = MaxContext},
    {.letter = 'B',
     .name = "--before-context",
     .takes = Takes::Number,
     .flag = &Parsing::contextGiven,
     .number = &Parsing::contextBefore,
     .maximum = MaxContext},
    {.name = "--color", .otherName = "--colour", .takes = Takes::Word, .set = chooseColor},
    {.name = "--json", .flag = &Parsing::json},
    {.name = "--no-progress",
     .set =
         [](Parsing& p, const Given&) {
             p.progress = false;
             return std::string();
         }},
    {.name = "--help",
     .takes = Takes::Alone,
     .set =
         [](Parsing& p, const Given&) {
             p.action = CommandAction::Help;
             return std::string();
         }},
    {.name = "--version",
     .takes = Takes::Alone,
     .set =
         [](Parsing& p, const Given&) {
             p.action = CommandAction::Version;
             return std::string();
         }},
    {.name = "--chunk-size", .takes = Takes::WordOnly, .set = chooseChunkSize},
};

// Sets what `option` stands for, from its value.
std::string apply(const Option& option, Parsing& parsing, const Given& given) {
    if (option.flag != nullptr) {
        parsing.*option.flag = true;
    }
    if (option.number != nullptr) {
        parsing.*option.number = given.number;
    }
    if (option.alsoNumber != nullptr) {
        parsing.*option.alsoNumber = given.number;
    }
    return option.set != nullptr ? option.set(parsing, given) : std::string();
}

const Option* findLong(std::string_view name) {
    for (const Option& option : Options) {
        if (name == option.name || (!option.otherName.empty() && name == option.otherName)) {
            return &option;
        }
    }
    return nullptr;
}

const Option* findShort(char letter) {
    for (const Option& option : Options) {
        if (option.letter != '\0' && option.letter == letter) {
            return &option;
        }
    }
    return nullptr;
}

// Walks the arguments one at a time, so an option's value is found in the same places whatever
// form the option takes.
class OptionReader {
public:
    explicit OptionReader(std::span<const std::string> arguments) : m_arguments(arguments) {}

    bool atEnd() const { return m_next >= m_arguments.size(); }
    const std::string& peek() const { return m_arguments[m_next]; }
    const std::string& advance() { return m_arguments[m_next++]; }
    // The arguments not read yet.
    std::span<const std::string> rest() const { return m_arguments.subspan(m_next); }

    // The number of a Takes::Number option: `attached` (the rest of its argument) or else the
    // next argument.
    std::string readNumber(const Option& option, std::string_view shown,
                           std::optional<std::string_view> attached, std::size_t& number) {
        std::string value;
        if (attached) {
            value = std::string(*attached);
        } else if (!atEnd()) {
            value = advance();
        } else {
            return "option '" + std::string(shown) + "' needs a number";
        }
        if (!parseNumber(value, option.minimum, option.maximum, number)) {
            return "invalid number in '" + std::string(shown) + " " + value + "'";
        }
        return {};
    }

private:
    std::span<const std::string> m_arguments;
    std::size_t m_next = 0;
};

// A long option, with its value after "=" or (a number) in the next argument.
std::string readLong(const std::string& argument, OptionReader& reader, Parsing& parsing) {
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(0, equals);
    std::optional<std::string_view> word;
    if (equals != std::string::npos) {
        word = std::string_view(argument).substr(equals + 1);
    }
    const Option* option = findLong(name);
    if (option == nullptr || (option->takes == Takes::Alone && word) ||
        (option->takes == Takes::WordOnly && !word)) {
        return "unknown option '" + argument + "'";
    }
    Given given{name, {}, 0};
    if (option->takes == Takes::Number) {
        if (std::string problem = reader.readNumber(*option, name, word, given.number);
            !problem.empty()) {
            return problem;
        }
    } else if (option->takes != Takes::Nothing) {
        given.word = word;
    }
    std::string problem = apply(*option, parsing, given);
    if (problem.empty() && option->takes == Takes::Nothing && word) {
        problem = "option '" + std::string(name) + "' takes no value";
    }
    return problem;
}

// Short options, perhaps bundled: "-rl", "-C4", "-j 4". A number takes the rest of the argument.
std::string readShort(const std::string& argument, OptionReader& reader, Parsing& parsing) {
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const char letter = argument[i];
        const Option* option = findShort(letter);
        if (option == nullptr) {
            return argument.size() == 2 || i == 1
                       ? "unknown option '" + argument + "'"
                       : "unknown option '-" + std::string(1, letter) + "' in '" + argument + "'";
        }
        Given given{};
        // Built whole rather than as "-" + a string: GCC 12 warns falsely (-Wrestrict) about
        // the insert that operator+ makes into a temporary string in a Release build.
        const std::string shown{'-', letter};
        given.shown = shown;
        const bool takesNumber = option->takes == Takes::Number;
        if (takesNumber) {
            const std::string_view rest = std::string_view(argument).substr(i + 1);
            std::optional<std::string_view> attached;
            if (!rest.empty()) {
                attached = rest;
            }
            if (std::string problem = reader.readNumber(*option, shown, attached, given.number);
                !problem.empty()) {
                return problem;
            }
        }
        if (std::string problem = apply(*option, parsing, given); !problem.empty()) {
            return problem;
        }
        if (takesNumber) {
            break; // the value took the rest of the argument
        }
    }
    return {};
}

// Every refusal of two options together that can wait until all are read.
std::string checkTogether(const Parsing& parsing) {
    if (parsing.high && parsing.whole) {
        return "--high and --whole cannot be used together";
    }
    const int modes =
        int{parsing.count} + int{parsing.json} + int{parsing.list != ListChoice::None};
    if (modes > 1) {
        return "only one of --count, --json, --files-with-matches and --files-without-match can "
               "be used";
    }
    // Context rows belong to match lines: every other output would drop them without a word.
    if (parsing.contextGiven && modes > 0) {
        const char* const mode = parsing.count                      ? "--count"
                                 : parsing.json                     ? "--json"
                                 : parsing.list == ListChoice::With ? "--files-with-matches"
                                                                    : "--files-without-match";
        return std::string(mode) + " cannot be used with context (-C, -A, -B)";
    }
    return {};
}

} // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    Parsing parsing;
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
        const std::string problem = argument.starts_with("--")
                                        ? readLong(argument, reader, parsing)
                                        : readShort(argument, reader, parsing);
        if (!problem.empty()) {
            return usageError(problem);
        }
        if (parsing.action != CommandAction::Scan) {
            return parsing; // --help and --version win as soon as they are met
        }
    }
    if (std::string problem = checkTogether(parsing); !problem.empty()) {
        return usageError(problem);
    }
    CommandLine result = parsing; // what only the parse needed stays behind
    result.bits = parsing.high    ? BitChoice::High
                  : parsing.whole ? BitChoice::Whole
                                  : BitChoice::Low;
    result.showContext = parsing.contextGiven;
    result.mode = parsing.count                         ? OutputMode::Count
                  : parsing.json                        ? OutputMode::Json
                  : parsing.list == ListChoice::With    ? OutputMode::FilesWithMatches
                  : parsing.list == ListChoice::Without ? OutputMode::FilesWithoutMatch
                                                        : OutputMode::Lines;
    if (reader.atEnd()) {
        return usageError("missing DIGITS");
    }
    result.digits = reader.advance();
    if (reader.atEnd()) {
        return usageError("missing FILE");
    }
    result.files.assign(reader.rest().begin(), reader.rest().end());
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
