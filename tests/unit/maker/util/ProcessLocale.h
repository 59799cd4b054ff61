// Switches the whole process to a named locale for one test and back, to show that output does
// not follow it. available() is false when the machine lacks the locale.
#pragma once

#include <clocale>
#include <string>

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current != nullptr ? current : "C";
        available_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool available() const { return available_; }

private:
    std::string previous_;
    bool available_ = false;
};
