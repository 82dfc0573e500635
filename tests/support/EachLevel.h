#pragma once

#include "velto/dsp/InstructionSet.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velto::isa
{
/** Test names and messages show a level by its name. */
inline void PrintTo (Level level, std::ostream* out)
{
    *out << name (level);
}
} // namespace velto::isa

namespace velto::test
{
/**
    A fixture for tests of dispatched kernels: each test runs once at every instruction-set level
    the processor has (instantiated with VELTO_AT_EACH_LEVEL), with that level chosen for every
    kernel while it runs.
*/
class AtEachLevel : public testing::TestWithParam<isa::Level>
{
    isa::ScopedLevel level { GetParam() };
};

/** The level's name, as the tests at it are named. */
inline std::string levelName (const testing::TestParamInfo<isa::Level>& info)
{
    return isa::name (info.param);
}
} // namespace velto::test

/** Runs a fixture's tests (TEST_P on a class derived from AtEachLevel) at every level the processor has. */
#define VELTO_AT_EACH_LEVEL(fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P (Level, fixture, testing::ValuesIn (velto::isa::available()), velto::test::levelName)
