// A pseudo terminal in raw mode, so tests can watch what reaches a terminal
// and when.
#pragma once

#include <string>

class PseudoTerminal {
public:
    PseudoTerminal();  // check opened() before use: some machines have none
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool opened() const { return held_ >= 0; }
    // The name a program opens to write to the terminal.
    const std::string& path() const { return path_; }
    // Where the terminal's output can be read.
    int master() const { return master_; }

    // What the terminal received within a second.
    std::string drain();

    // Collects what the terminal shows into `shown` until it holds `text`;
    // false when two seconds pass without it.
    bool waitFor(std::string& shown, const std::string& text);

private:
    int master_ = -1;
    int held_ = -1;  // our own descriptor keeps the raw mode for every opener
    std::string path_;
};
