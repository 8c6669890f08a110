#pragma once
// Names parameterised cases by their sentence: "a recent date" -> "ARecentDate".
#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <typename Case> std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}
