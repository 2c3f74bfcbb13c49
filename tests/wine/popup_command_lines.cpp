// Hostile command lines for nubelo-popup.exe, started through CreateProcessW
// as a scheduler or installer would start it: empty arguments, arguments up
// to the 32,767 characters a command line may hold, duplicated options, an
// option without its value, unpaired UTF-16 surrogates, line breaks and
// unbalanced quotes. Each case either exits 2 with exactly one line on
// stderr and nothing on stdout, or shows what it was asked to: those carry
// --seconds 1, and print AUTOCLOSE and exit 11. Each check prints "ok" or
// "not ok"; the exit code counts the failures.
//
//   popup_command_lines NUBELO-POPUP-EXE
#include <windows.h>

#include <string>
#include <vector>

#include "host_support.h"

namespace {

int g_failures = 0;

void Check(bool passed, const std::string& what) {
    host::Line("%s - %s", passed ? "ok" : "not ok", what.c_str());
    if (!passed) ++g_failures;
}

enum class Outcome { Usage, Shown, Help };

struct Case {
    const char* name;
    std::wstring arguments;  // the command line after the program's quoted path
    Outcome outcome;
};

// A file the child writes one of its streams to, read back afterwards.
class Capture {
public:
    explicit Capture(const wchar_t* prefix) {
        wchar_t folder[MAX_PATH], path[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, prefix, 0, path);
        path_ = path;
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    }
    ~Capture() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        DeleteFileW(path_.c_str());
    }
    HANDLE Handle() const { return handle_; }
    std::string Text() const {
        std::string text;
        HANDLE in = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) return text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        CloseHandle(in);
        return text;
    }

private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

size_t Lines(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void Run(const std::wstring& program, const Case& c) {
    std::wstring commandLine = L"\"" + program + L"\" " + c.arguments;
    const std::string name = c.name;
    Capture out(L"out"), err(L"err");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.Handle();
    startup.hStdError = err.Handle();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Check(false, name + ": CreateProcessW failed with " + std::to_string(GetLastError()) + " for " +
                         std::to_string(commandLine.size()) + " characters");
        return;
    }
    CloseHandle(process.hThread);
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 99);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    const std::string stdoutText = out.Text(), stderrText = err.Text();
    if (!ended) {
        Check(false, name + ": nubelo-popup ends within 60 s");
        return;
    }
    switch (c.outcome) {
    case Outcome::Usage:
        Check(code == 2 && Lines(stderrText) == 1 && stdoutText.empty(),
              name + ": exits 2 with one line on stderr (exit " + std::to_string(code) + ", " +
                  std::to_string(Lines(stderrText)) + " line(s): " + Trimmed(stderrText).substr(0, 160) + ")");
        break;
    case Outcome::Shown:
        Check(code == 11 && Trimmed(stdoutText) == "AUTOCLOSE" && stderrText.empty(),
              name + ": shows its popup, which closes by itself (exit " + std::to_string(code) + ", stdout '" +
                  Trimmed(stdoutText).substr(0, 80) + "', stderr '" + Trimmed(stderrText).substr(0, 160) + "')");
        break;
    case Outcome::Help:
        Check(code == 0 && stdoutText.find("Usage: nubelo-popup") == 0 && stderrText.empty(),
              name + ": prints the usage and exits 0 (exit " + std::to_string(code) + ")");
        break;
    }
}

// The longest command line CreateProcessW takes is 32,767 characters with
// its terminating NUL; the text fills what the program's path leaves.
std::wstring Filling(const std::wstring& program, size_t rest, wchar_t c) {
    const size_t used = program.size() + 3 + rest;  // the quotes and the space
    return std::wstring(used < 32766 ? 32766 - used : 0, c);
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = host::Arguments();
    if (args.size() != 1) {
        host::Line("usage: popup_command_lines NUBELO-POPUP-EXE");
        return 2;
    }
    const std::wstring program = host::WindowsPath(args[0]);
    const std::wstring shown = L" --seconds 1 --no-pause-on-hover";
    const std::wstring longHeader = L"--header " + Filling(program, 9 + shown.size(), L'h') + shown;
    const std::wstring longUnknown = L"--" + Filling(program, 2, L'x');
    const std::wstring longBadValue = L"--icon " + Filling(program, 7, L'9');
    const Case cases[] = {
        // Empty arguments.
        {"an empty argument alone", L"\"\"", Outcome::Usage},
        {"an empty argument among options", L"\"\" --header Hi" + shown, Outcome::Usage},
        {"an empty header and body", L"--header \"\" --body \"\"" + shown, Outcome::Shown},
        {"an empty number", L"--seconds \"\"", Outcome::Usage},
        {"an empty value after =", L"--seconds=", Outcome::Usage},
        {"an empty button caption", L"--button \"\"" + shown, Outcome::Usage},
        // At the length limit.
        {"a header filling the command line", longHeader, Outcome::Shown},
        {"an unknown option filling the command line", longUnknown, Outcome::Usage},
        {"a number filling the command line", longBadValue, Outcome::Usage},
        // Duplicated options.
        {"the header twice", L"--header One --header Two --body Twice" + shown, Outcome::Shown},
        {"the seconds twice", L"--seconds 30 --seconds 1 --no-pause-on-hover", Outcome::Shown},
        {"a flag twice", L"--wait-for-room --wait-for-room --modal --modeless" + shown, Outcome::Shown},
        {"a fourth button", L"--button A --button B --button C --button D" + shown, Outcome::Usage},
        {"help twice", L"--help --help", Outcome::Help},
        // An option without its value.
        {"--seconds at the end", L"--header Hi --seconds", Outcome::Usage},
        {"--header at the end", L"--seconds 1 --header", Outcome::Usage},
        {"--header followed by an option", L"--header --seconds 1", Outcome::Usage},  // '1' is left over
        {"--icon-file at the end", L"--icon-file", Outcome::Usage},
        {"--priority without a word", L"--priority", Outcome::Usage},
        {"a flag given a value", L"--wait-for-room=yes" + shown, Outcome::Usage},
        // Unpaired surrogates, line breaks, quotes.
        {"a lone high surrogate in the header", L"--header \"a\xD800z\" --body \"\xDC00\"" + shown, Outcome::Shown},
        {"a lone surrogate as a number", L"--icon \xD800", Outcome::Usage},
        {"a lone surrogate as an option", L"--\xDBFF", Outcome::Usage},
        {"a lone surrogate as a word", L"--theme \xDC00x", Outcome::Usage},
        {"a line break in a bad value", L"--icon \"1\n2\r\n3\"", Outcome::Usage},
        {"a line break in an unknown option", L"\"--bo\ngus\"", Outcome::Usage},
        {"an unbalanced quote", L"--seconds 1 --no-pause-on-hover --header \"never closed", Outcome::Shown},
        {"a number beyond 32 bits", L"--seconds 99999999999999999999", Outcome::Usage},
        {"a negative width", L"--width=-5160", Outcome::Usage},
    };
    for (const Case& c : cases) Run(program, c);
    host::Line("fuzz command lines: %zu hostile command lines for nubelo-popup, %d failure(s)",
               sizeof cases / sizeof cases[0], g_failures);
    host::Line("%d failure(s)", g_failures);
    return g_failures == 0 ? 0 : 1;
}
