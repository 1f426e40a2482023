// Every parameterised case of this test program is named and printed readably: a failure says
// which case failed ("ReadOnlyFile"), not "/3" or "GetParam() = 20-byte object <0F-EF ...>".
#include <gtest/gtest.h>

#include <string>

#define VELMO_CASES_SUITE_(program) program##ParameterisedCases
#define VELMO_CASES_SUITE(program) VELMO_CASES_SUITE_(program)

TEST(VELMO_CASES_SUITE(VELMO_TEST_PROGRAM), HaveNamesAndPrintAsTheirCase) {
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.value_param()) continue;
            const std::string name = std::string(suite.name()) + "." + test.name();
            const std::string caseName = std::string(test.name()).substr(std::string(test.name()).rfind('/') + 1);
            EXPECT_NE(caseName.find_first_not_of("0123456789"), std::string::npos)
                << name << ": numbered, not named (a name generator for INSTANTIATE_TEST_SUITE_P)";
            EXPECT_EQ(std::string(test.value_param()).find("-byte object <"), std::string::npos)
                << name << " prints as " << test.value_param() << " (a PrintTo for its parameter)";
        }
    }
}
