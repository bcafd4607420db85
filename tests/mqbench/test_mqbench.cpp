// mqbench: list and range parsing, the words of typed values and the engine
// names, the grid and its shards in-process; the program end to end on tiny
// grids: rows and columns of its CSV and JSON (verify, quad, sign), the union
// of shards and merge, eval against the key form table's own verifier and
// against a plain evaluation of the key file it writes, and every refusal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "field/fields.hpp"
#include "mq/key_forms.hpp"
#include "mqbench/engines.hpp"
#include "common/output_file.hpp"
#include "mqbench/grid.hpp"
#include "mqbench/measure.hpp"
#include "mqbench/lists.hpp"
#include "mqbench/results.hpp"
#include "mqbench/summary.hpp"
#include "mqbench/values.hpp"
#include "sign/ct_gf256.hpp"
#include "sign/scheme.hpp"
#include "tests/support/run_program.hpp"

// Background hands this pointer to posix_spawn, so the program it starts sees the same environment
// as the test process, including a variable that a test has set with setenv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace mqkit;
using namespace mqkit::mqbench;
using mqkit::testing::make_temp_dir;
using mqkit::testing::read_file;
using mqkit::testing::run_program;

// Runs the built program to its end and returns its exit status, standard output and standard
// error as text. Since it waits, tests that need the program still running use Background instead.
mqkit::testing::ProgramResult mqbench(const std::vector<std::string>& arguments) {
    return run_program(MQBENCH, "", {}, arguments);
}

// Rows of a CSV file as column -> value maps.
std::vector<std::map<std::string, std::string>> read_csv(const std::string& path) {
    // The whole file is read first and then split at newlines, so a quoted field that held a line
    // break would be cut in two; the rows tested here keep to one line each.
    std::istringstream text(read_file(path));
    std::string line;
    std::getline(text, line);
    const std::vector<std::string> header = parse_csv_line(line);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // rows. A wrong header is therefore reported and the reading goes on with the names the file
    // has.
    EXPECT_EQ(header, csv_header());
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(text, line)) {
        const std::vector<std::string> fields = parse_csv_line(line);
        EXPECT_EQ(fields.size(), header.size()) << line;
        std::map<std::string, std::string> row;
        // Stops at the shorter of the two lines, so a short row does not read past its fields. A
        // column left out this way is absent from the map, and a later row.at() of it throws
        // instead of comparing with an empty text.
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

// Any name but the first three gives geometric, so both "lrs" and "lrs-geometric" land there, and
// so does a misspelt name. The seeded forms are not covered: the GF(16) test calls
// mqkit::mq::form_named for them, a different function that returns something to dereference.
mqkit::mq::Form form_named(const std::string& name) {
    if (name == "standard") return mqkit::mq::Form::standard;
    if (name == "alternative") return mqkit::mq::Form::alternative;
    if (name == "cyclic") return mqkit::mq::Form::cyclic;
    return mqkit::mq::Form::geometric;
}

// Every set's name, as a refusal of --param lists them.
std::string parameter_list() {
    // Built from the library's own table, so that a set added there changes the expected refusal
    // in ParameterSetsByName without an edit here. The separator goes before each name but the
    // first, which leaves no trailing comma.
    std::string list;
    for (const mqkit::mq::ParameterSet& set : mqkit::mq::parameter_sets())
        list += (list.empty() ? "" : ",") + std::string(set.name);
    return list;
}

// What names a configuration, measurements (and the grid's text unless
// with_grid) left out.
std::string identity(const std::map<std::string, std::string>& row, bool with_grid = true) {
    // Gives text such as "config=0 command=verify operation= ", with an empty column still named,
    // so that a value moving from one column to the next changes the result. Timings are left out
    // because they differ between two runs. The variant column is not included; tests of variants
    // append it themselves.
    std::string text;
    for (const char* column : {"config", "command", "operation", "field", "scheme", "form", "engine", "v", "o", "v1", "o1", "o2",
                               "n", "m", "L", "reps", "seed", "configs", "grid"})
        if (with_grid || std::string(column) != "grid") text += std::string(column) + "=" + row.at(column) + " ";
    return text;
}

// ---------------------------------------------------------------------------
// Lists, ranges, words, engines, shards

TEST(Lists, AcceptedListsAndRanges) {
    // In from:to:step the end belongs to the list only when a step lands on it: 16:64:16 ends at
    // 64, but 16:60:16 ends at 48 because 64 is past 60. The step is 1 when left out, and 7:7:3 is
    // one value. The range ending at 2147483647 has to stop there without stepping beyond the
    // largest int.
    const struct {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        {"56", {56}},
        {"56,68", {56, 68}},
        {"0,1", {0, 1}},
        {"16:64:16", {16, 32, 48, 64}},
        {"16:60:16", {16, 32, 48}},
        {"3:5", {3, 4, 5}},
        {"7:7:3", {7}},
        {"8,16:32:8,100", {8, 16, 24, 32, 100}},
        {"2147483647", {2147483647}},
        {"2147483645:2147483647:1", {2147483645, 2147483646, 2147483647}},
        {"007", {7}},
    };
    // The text is streamed into the failure message, since all the cases share this one line and
    // the line number alone would not tell which list failed.
    for (const auto& c : cases) EXPECT_EQ(parse_int_list("--v", c.text), c.values) << c.text;
}

// Checks two things of each refusal: that it begins with the option it was given, and that it
// contains the reason. The rest of the wording is left free.
TEST(Lists, RefusedListsNameTheOption) {
    // The last two rows divide the limit on length. 0:2000000000 is too long by itself, while
    // 0:999999 is exactly 1,000,000 values and passes alone; given twice it makes 2,000,000, so
    // the sum over the items has to be checked as well as each range.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "is empty"},
        {"56,", "empty value"},
        {",56", "empty value"},
        {"5,,6", "empty value"},
        {"-1", "not a list"},
        {"+3", "not a list"},
        {"a", "not a list"},
        {"1.5", "not a list"},
        {"56 68", "not a list"},
        {"2147483648", "beyond the int range"},
        {"99999999999999999999", "beyond the int range"},
        {"10:5", "no values"},
        {"1:10:0", "step 0"},
        {"1:2:3:4", "more than from:to:step"},
        {"1::2", "empty value"},
        {"0:2000000000", "more than a million"},
        {"0:999999,0:999999", "more than a million values in all"},
    };
    for (const auto& c : cases) {
        // A try block in place of EXPECT_THROW, as the message is needed afterwards. ADD_FAILURE
        // is reached only when nothing was thrown; an exception of another type leaves the loop
        // and fails the test.
        try {
            parse_int_list("--o", c.text);
            ADD_FAILURE() << "accepted \"" << c.text << "\"";
        } catch (const UsageError& e) {
            const std::string message = e.what();
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // "starts with". The same idiom is used for prefixes throughout these tests.
            EXPECT_EQ(message.rfind("--o: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.why), std::string::npos) << c.text << ": " << message;
        }
    }
}

// The result keeps the order of the text, not that of the allowed names: "rainbow,uov" comes back
// as rainbow, uov. Case matters, and an empty item, a repeated name and an unknown name are each
// refused.
TEST(Lists, Names) {
    const std::vector<std::string> allowed = {"uov", "rainbow"};
    EXPECT_EQ(parse_name_list("--scheme", "rainbow,uov", allowed), (std::vector<std::string>{"rainbow", "uov"}));
    for (const char* bad : {"", "uov,", "UOV", "uov,uov", "lrs"})
        EXPECT_THROW(parse_name_list("--scheme", bad, allowed), UsageError) << bad;
}

TEST(Lists, Shards) {
    // Shards are counted from 1, so 2/3 is the second of three and the index may equal the count
    // but not pass it.
    const Shard shard = parse_shard("--shard", "2/3");
    EXPECT_EQ(shard.index, 2);
    EXPECT_EQ(shard.count, 3);
    // Covers an index outside 1 to count, a count of 0, too few and too many parts, text that is
    // no number, a sign and a missing side of the slash.
    for (const char* bad : {"0/3", "4/3", "1/0", "0/0", "3", "1/2/3", "a/b", "-1/2", "/2", "1/"})
        EXPECT_THROW(parse_shard("--shard", bad), UsageError) << bad;
}

// Each kind of word: the values it reads (in order), the same text back, and
// the choices a refusal lists.
TEST(Lists, TypedWordsReadAndWriteBack) {
    using mqkit::mq::Form;
    using mqkit::sign::Structure;
    // The typed values come in the order of the text, here 31 before 256, although the program
    // lists its choices as 256,31,16.
    EXPECT_EQ(parse_names<Field>("--field", "31,256"), (std::vector<Field>{Field::gf31, Field::gf256}));
    EXPECT_EQ(order(Field::gf31), 31);
    EXPECT_EQ(order(Field::gf256), 256);
    EXPECT_EQ(parse_names<Scheme>("--scheme", "rainbow,uov"), (std::vector<Scheme>{Scheme::rainbow, Scheme::uov}));
    // The word lrs depends on the type it is read as: here it is Form::geometric, and in the next
    // check of structures it is Structure::recurrence.
    EXPECT_EQ(parse_names<Form>("--form", "lrs,standard,cyclic,alternative"),
              (std::vector<Form>{Form::geometric, Form::standard, Form::cyclic, Form::alternative}));
    EXPECT_EQ(parse_names<Structure>("--structure", "lrs,plain,cyclic"),
              (std::vector<Structure>{Structure::recurrence, Structure::plain, Structure::cyclic}));

    // The lambdas capture nothing, so they convert to plain function pointers, and one table can
    // hold the readers of five different types. The choices list also contains short words such as
    // lrs and seeded; the texts use the full names because a short word is written back as its
    // full one and would not compare equal.
    const struct {
        const char* option;
        const char* text;
        std::string (*read_and_write)(const char* option, const char* text);
        const char* choices;
    } cases[] = {
        {"--field", "31,16,256", [](const char* o, const char* t) { return join_names(parse_names<Field>(o, t)); },
         "256,31,16"},
        {"--scheme", "rainbow,uov", [](const char* o, const char* t) { return join_names(parse_names<Scheme>(o, t)); },
         "uov,rainbow"},
        {"--form", "lrs-geometric,standard,cyclic,alternative",
         [](const char* o, const char* t) { return join_names(parse_names<Form>(o, t)); },
         "standard,alternative,cyclic,lrs-geometric,lrs"},
        {"--structure", "lrs-recurrence,plain,cyclic",
         [](const char* o, const char* t) { return join_names(parse_names<Structure>(o, t)); },
         "plain,cyclic,lrs-recurrence,lrs"},
        {"--structure", "seeded-shake256,plain,cyclic-seeded-aes128ctr,seeded-aes128ctr,cyclic-seeded-shake256",
         [](const char* o, const char* t) { return join_names(parse_names<SignStructure>(o, t)); },
         "plain,cyclic,lrs-recurrence,seeded-aes128ctr,seeded-shake256,cyclic-seeded-aes128ctr,"
         "cyclic-seeded-shake256,lrs,seeded,cyclic-seeded"},
    };
    // The seeded structures alone take AES-128-CTR, as mqkeygen does.
    EXPECT_EQ(join_names(parse_names<SignStructure>("--structure", "cyclic-seeded,lrs,seeded")),
              "cyclic-seeded-aes128ctr,lrs-recurrence,seeded-aes128ctr");
    for (const auto& c : cases) {
        // Reading and writing back must give the same text in the same order, which is what lets a
        // name in a result file be given again as an option.
        EXPECT_EQ(c.read_and_write(c.option, c.text), c.text) << c.option;
        try {
            c.read_and_write(c.option, "bogus");
            ADD_FAILURE() << c.option << " accepted bogus";
        } catch (const UsageError& e) {
            // With a single item the message quotes the whole text once. With several items, as in
            // the next block, it quotes the list and then names the item at fault, so the two
            // messages are compared separately.
            EXPECT_EQ(std::string(e.what()),
                      std::string(c.option) + ": \"bogus\" is not one of " + c.choices);
        }
        // In a list, the item that is not one of them.
        const std::string first = std::string(c.choices).substr(0, std::string(c.choices).find(','));
        // The first choice is taken as a valid item in front of the bad one: for --field the text
        // becomes "256,bogus", and the refusal must blame bogus and not 256.
        try {
            c.read_and_write(c.option, (first + ",bogus").c_str());
            ADD_FAILURE() << c.option << " accepted " << first << ",bogus";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.option) + ": \"" + first +
                                                 ",bogus\" names \"bogus\", which is not one of " + c.choices);
        }
    }
}

// auto (and the cipher's fast) name the best engine, kept once under its own
// name; the names come back as given.
TEST(Lists, EnginesByName) {
    // The best engine depends on the processor, so the expected texts are built from what the
    // library reports here instead of from a fixed name.
    const std::string best = best_verify_engine(), best_quad = best_quad_engine();
    const struct {
        std::string text, expected;
    } verify_cases[] = {
        {"table", "table"}, {"auto", best}, {"auto,table", best + ",table"}, {best + ",auto", best}},
      quad_cases[] = {{"m4ri", "m4ri"}, {"fast,auto", best_quad}, {"m4ri,fast", "m4ri," + best_quad}};
    // An engine stands where it was first named: "auto,table" gives the best engine and then
    // table, and the best engine's own name followed by auto gives one entry, not two. Without
    // this the same engine would be measured twice under one name.
    for (const auto& c : verify_cases)
        EXPECT_EQ(join_names(parse_verify_engines("--engine", c.text)), c.expected) << c.text;
    for (const auto& c : quad_cases)
        EXPECT_EQ(join_names(parse_quad_engines("--engine", c.text)), c.expected) << c.text;
    // The two baseline engines, table for verify and m4ri for quad, carry no backend, while auto
    // and fast resolve to one. Code that holds a parsed engine has to test backend before using
    // it.
    EXPECT_FALSE(parse_verify_engines("--engine", "table").front().backend);
    EXPECT_TRUE(parse_verify_engines("--engine", "auto").front().backend);
    EXPECT_FALSE(parse_quad_engines("--engine", "m4ri").front().backend);
    EXPECT_TRUE(parse_quad_engines("--engine", "fast").front().backend);
    // The two vocabularies are separate: the baseline of one subcommand is no engine of the other.
    EXPECT_THROW(parse_verify_engines("--engine", "m4ri"), UsageError);
    EXPECT_THROW(parse_quad_engines("--engine", "table"), UsageError);
}

// MQKIT_ENGINE forces what auto names; a name it cannot run is refused only
// where auto is asked for.
TEST(Lists, AutoHonoursTheEngineSetting) {
    // setenv changes this test process itself, which is enough because the parser is called here
    // directly and no program is started.
    setenv("MQKIT_ENGINE", "portable", 1);
    EXPECT_EQ(join_names(parse_verify_engines("--engine", "auto,table")), "portable,table");
    setenv("MQKIT_ENGINE", "sse9", 1);
    // The setting names an engine that does not exist, yet table still parses, since nothing in
    // this list has to be resolved through the setting. The next line asks for auto and must fail.
    EXPECT_EQ(join_names(parse_verify_engines("--engine", "table")), "table");
    EXPECT_THROW(parse_verify_engines("--engine", "auto"), UsageError);
    // The variable belongs to the whole process, so leaving it set would change what auto means in
    // the tests that run afterwards.
    unsetenv("MQKIT_ENGINE");
}

// Quartiles are interpolated between sorted values at position p times (count - 1). For 1 3 5 7 9
// the positions 1, 2 and 3 fall on values and give 3, 5 and 7. For 1 2 3 4 they are 0.75, 1.5 and
// 2.25, which gives 1.75, 2.5 and 3.25. The inputs are unsorted on purpose, and a single value is
// its own median.
TEST(Summary, MedianQuartilesMinimum) {
    std::vector<std::uint64_t> odd = {9, 1, 5, 3, 7};
    const Summary a = summarize(odd);
    EXPECT_EQ(a.median, 5);
    EXPECT_EQ(a.q1, 3);
    EXPECT_EQ(a.q3, 7);
    EXPECT_EQ(a.min, 1u);
    std::vector<std::uint64_t> even = {4, 1, 3, 2};
    const Summary b = summarize(even);
    EXPECT_DOUBLE_EQ(b.median, 2.5);
    EXPECT_DOUBLE_EQ(b.q1, 1.75);
    EXPECT_DOUBLE_EQ(b.q3, 3.25);
    std::vector<std::uint64_t> one = {42};
    EXPECT_EQ(summarize(one).median, 42);
}

// The fields cover what needs quoting: a comma, quotation marks inside the text, and an empty
// field that must not vanish between its neighbours.
TEST(Csv, QuotedFieldsRoundTrip) {
    const std::vector<std::string> fields = {"a", "b,c", "say \"hi\"", "", "x"};
    std::string line = csv_line(fields);
    // csv_line ends its text with a newline, while parse_csv_line takes a line as getline gives
    // it, without one.
    line.pop_back();
    EXPECT_EQ(parse_csv_line(line), fields);
}

// ---------------------------------------------------------------------------
// The grid and its shards

VerifyOptions small_options() {
    // The sizes include v = 0 and o1 = 0, which the cyclic form cannot take, so the grid has
    // skipped entries as well as configurations and the shard test can count both. Forms and
    // engines stay at their defaults.
    VerifyOptions options;
    options.fields = {Field::gf256, Field::gf31};
    options.schemes = {Scheme::uov, Scheme::rainbow};
    options.sizes.v = {0, 2, 3};
    options.sizes.o = {1, 2};
    options.sizes.v1 = {1, 2};
    options.sizes.o1 = {0, 1};
    options.sizes.o2 = {1};
    return options;
}

// Puts the index and the group into the text too. Two configurations compare equal only if
// sharding left their numbers as they are in the whole grid.
std::string describe(const VerifyConfig& c) {
    return std::to_string(c.index) + " GF(" + std::to_string(order(c.field)) + ") " + shape_label(c.shape) + " " +
           std::string(name(c.form)) + " " + std::string(name(c.engine)) + " group " + std::to_string(c.group);
}

// A default Shard is the whole grid. The test cuts the same grid into 1 to 7 shards and requires
// that the parts together are the whole, with nothing lost, repeated or renumbered.
TEST(Grid, ShardsAreDisjointAndMakeTheWholeGrid) {
    const VerifyOptions options = small_options();
    const VerifyGrid whole = verify_grid(options, Shard{});
    ASSERT_EQ(whole.total, static_cast<long long>(whole.configs.size()));
    // A configuration's index is its position in the whole grid. Merge relies on such numbers to
    // put rows back in order and to find the missing ones.
    for (long long i = 0; i < whole.total; ++i) ASSERT_EQ(whole.configs[static_cast<std::size_t>(i)].index, i);
    for (int count = 1; count <= 7; ++count) {
        std::vector<std::string> union_of_shards;
        std::size_t skipped = 0;
        for (int index = 1; index <= count; ++index) {
            const VerifyGrid part = verify_grid(options, Shard{index, count});
            EXPECT_EQ(part.total, whole.total);
            skipped += part.skipped.size();
            for (const VerifyConfig& c : part.configs) {
                union_of_shards.push_back(describe(c));
                // The group alone decides the shard: group modulo count is the shard's index less
                // 1. With three shards, group 4 leaves remainder 1 and so belongs to shard 2.
                EXPECT_EQ(c.group % count, index - 1) << describe(c);
            }
        }
        // Shards deal the groups out in turn, so joining them end to end does not give the grid's
        // order. Both lists are sorted before comparing, and a configuration present twice would
        // still show as an additional entry.
        std::sort(union_of_shards.begin(), union_of_shards.end());
        std::vector<std::string> expected;
        for (const VerifyConfig& c : whole.configs) expected.push_back(describe(c));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(union_of_shards, expected) << count << " shards";
        // The sums must match, so a skipped entry is reported by one shard and not by all of them.
        EXPECT_EQ(skipped, whole.skipped.size()) << count << " shards";
    }
}

// The speed-up column compares a row with the alternative form of the same size, so that form has
// to be measured in the same run. Sharding by group ensures it, and since the alternative form
// takes every size of this grid, each group has to contain it.
TEST(Grid, FormsOfOneSizeStayInOneShard) {
    const VerifyOptions options = small_options();
    for (int index = 1; index <= 3; ++index) {
        std::map<long long, std::set<mqkit::mq::Form>> forms;
        for (const VerifyConfig& c : verify_grid(options, Shard{index, 3}).configs) forms[c.group].insert(c.form);
        for (const auto& [group, names] : forms)
            EXPECT_TRUE(names.count(mqkit::mq::Form::alternative)) << "group " << group;
    }
}

// With no vinegar variable the standard and alternative forms still work, while the other two are
// left out with a reason each. The LRS form would fail on the size as well, but in GF(31) the
// field is the reason given.
TEST(Grid, SkipsWhatAFormCannotTake) {
    VerifyOptions options;
    options.fields = {Field::gf31};
    options.sizes.v = {0};
    options.sizes.o = {3};
    const VerifyGrid grid = verify_grid(options, Shard{});
    ASSERT_EQ(grid.configs.size(), 2u);
    EXPECT_EQ(grid.configs[0].form, mqkit::mq::Form::standard);
    EXPECT_EQ(grid.configs[1].form, mqkit::mq::Form::alternative);
    EXPECT_EQ(grid.skipped, (std::vector<std::string>{
                                "skipped GF(31) UOV(0,3) cyclic table: the cyclic form needs at least 1 vinegar "
                                "variable and 1 polynomial per layer",
                                "skipped GF(31) UOV(0,3) lrs-geometric table: the LRS form exists only in GF(256) and GF(16)"}));
}

// Two different overflows. 2147483647 + 1 variables do not fit an int. With v = 65536 and o = 1
// the number of variables, 65537, fits, but its 65537 * 65538 / 2 = 2147581953 quadratic
// coefficients are beyond 2147483647.
TEST(Grid, SizesBeyondTheIntRangeAreRefused) {
    VerifyOptions options;
    options.sizes.v = {2147483647};
    options.sizes.o = {1};
    // Calls the grid directly, so the refusal is known to come from the arithmetic on sizes before
    // a key of that size is asked for.
    EXPECT_THROW(verify_grid(options, Shard{}), UsageError);
    options.sizes.v = {65536};
    EXPECT_THROW(verify_grid(options, Shard{}), UsageError);  // row length beyond 2^31-1
}

// ---------------------------------------------------------------------------
// The program on a small grid

TEST(Program, SmallGridRowsAndColumns) {
    // One run is checked from four sides: the CSV rows, the printed table, the JSON document, and
    // the folder, which must not keep a temporary file.
    const std::string dir = make_temp_dir();
    const std::string csv = dir + "/r.csv", json = dir + "/r.json";
    const auto result = mqbench({"verify", "--field", "256,31", "--scheme", "uov,rainbow", "--v", "0,3", "--o", "2",
                                 "--v1", "2", "--o1", "1", "--o2", "2", "--reps", "5", "--seed", "11", "--csv", csv,
                                 "--json", json});
    ASSERT_EQ(result.status, 0) << result.err;
    // GF(256): UOV(0,2) 2 forms, UOV(3,2) 4, Rainbow 4; GF(31): 2, 3, 3.
    const auto rows = read_csv(csv);
    // Three sizes by four forms by two fields would be 24 configurations. Six of them cannot be
    // built, which leaves 18 rows and, in the next check, six lines on standard error.
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 6) << result.err;
    EXPECT_NE(result.err.find("mqbench: skipped GF(31) UOV(3,2) lrs-geometric table: the LRS form exists only in GF(256)"),
              std::string::npos);
    for (const auto& row : rows) {
        const std::string where = identity(row);
        EXPECT_EQ(row.at("command"), "verify");
        EXPECT_EQ(row.at("operation"), "");
        EXPECT_EQ(row.at("engine"), "table");
        EXPECT_EQ(row.at("reps"), "5");
        EXPECT_EQ(row.at("seed"), "11");
        EXPECT_EQ(row.at("L"), "");
        EXPECT_EQ(row.at("ticks_per_bit"), "");
        EXPECT_EQ(row.at("shard"), "1/1");
        EXPECT_EQ(row.at("configs"), "18");
        if (row.at("scheme") == "uov") {
            EXPECT_EQ(row.at("o"), "2") << where;
            // Joining the columns and comparing with the empty text checks several empty fields at
            // once. A UOV row leaves the Rainbow sizes empty, and the other branch checks the
            // reverse.
            EXPECT_EQ(row.at("v1") + row.at("o1") + row.at("o2"), "") << where;
            // The number of variables is v + o, and o is 2 in this grid.
            EXPECT_EQ(std::stoi(row.at("n")), std::stoi(row.at("v")) + 2) << where;
        } else {
            EXPECT_EQ(row.at("v1") + "," + row.at("o1") + "," + row.at("o2"), "2,1,2") << where;
            EXPECT_EQ(row.at("v") + row.at("o"), "") << where;
            // For Rainbow(2,1,2) the variables are 2 + 1 + 2 = 5 and the polynomials 1 + 2 = 3.
            EXPECT_EQ(row.at("n"), "5");
            EXPECT_EQ(row.at("m"), "3");
        }
        // Timings cannot be compared with fixed numbers, so only their order is checked: minimum,
        // first quartile, median, third quartile. Equal values are allowed, as five repetitions
        // may well tie.
        EXPECT_LE(std::stod(row.at("min_ticks")), std::stod(row.at("q1_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("q1_ticks")), std::stod(row.at("median_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("median_ticks")), std::stod(row.at("q3_ticks"))) << where;
        EXPECT_GT(std::stoll(row.at("field_ops")), 0) << where;
        EXPECT_GT(std::stoll(row.at("key_bytes")), 0) << where;
        EXPECT_FALSE(row.at("speedup_vs_alternative").empty()) << where;
        // The alternative form is the base of the ratio, so its own row must read exactly 1.0000
        // in the text of the CSV.
        if (row.at("form") == "alternative") {
            EXPECT_EQ(row.at("speedup_vs_alternative"), "1.0000") << where;
        }
        EXPECT_FALSE(row.at("cpu_model").empty());
        EXPECT_GT(std::stod(row.at("tsc_hz")), 0);
        EXPECT_NE(row.at("version").find("mqkit"), std::string::npos);
    }
    // The table: a header, one line per row, the closing lines.
    EXPECT_EQ(result.out.rfind("field", 0), 0u) << result.out;
    // One header line, 18 rows and two closing lines. A message that strayed from standard error
    // into the table would change this count.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + 18 + 2) << result.out;
    EXPECT_NE(result.out.find("\nseed 11\n"), std::string::npos);

    const nlohmann::json document = nlohmann::json::parse(read_file(json));
    EXPECT_EQ(document["seed"], 11);
    ASSERT_EQ(document["rows"].size(), 18u);
    // A column that is empty in the CSV is null in the JSON, and not an empty string or a zero.
    EXPECT_TRUE(document["rows"][0]["L"].is_null());
    EXPECT_TRUE(document["rows"][0]["operation"].is_null());
    EXPECT_TRUE(document["machine"].contains("cpu_flags"));
    EXPECT_TRUE(document["build"].contains("compiler"));
    EXPECT_EQ(document["arguments"][0], "verify");
    EXPECT_TRUE(fs::is_empty(dir) == false);
    // The rows are written under a temporary name with .partial in it first, and after a finished
    // run no such name may be left.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

// With one seed two runs must draw the same keys. Times differ between runs, so the operation
// counts and the identifying columns are what can be compared exactly.
TEST(Program, SameSeedSameKeysSameOperationCounts) {
    const std::string dir = make_temp_dir();
    for (const char* name : {"/a.csv", "/b.csv"})
        ASSERT_EQ(mqbench({"verify", "--v", "4", "--o", "3", "--reps", "2", "--seed", "5", "--csv", dir + name}).status,
                  0);
    const auto a = read_csv(dir + "/a.csv"), b = read_csv(dir + "/b.csv");
    // One size in the default field with the default forms gives four rows.
    ASSERT_EQ(a.size(), 4u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(identity(a[i]), identity(b[i]));
        EXPECT_EQ(a[i].at("field_ops"), b[i].at("field_ops"));
    }
}

// --param NAME measures the named set as its sizes would be measured: the
// same configurations, keys and counts, its scheme and field taken from the
// set (mq/parameter_sets.hpp); the grid's text names the set.
TEST(Program, ParameterSetsByName) {
    // The same work is asked for twice, by name and by sizes, and the two result files are
    // compared row by row.
    const std::string dir = make_temp_dir();
    ASSERT_EQ(mqbench({"verify", "--param", "uov_56_28,rainbow_17_13_13", "--reps", "2", "--seed", "5", "--csv",
                       dir + "/named.csv"})
                  .status,
              0);
    ASSERT_EQ(mqbench({"verify", "--scheme", "uov,rainbow", "--v", "56", "--o", "28", "--v1", "17", "--o1", "13", "--o2",
                       "13", "--reps", "2", "--seed", "5", "--csv", dir + "/sizes.csv"})
                  .status,
              0);
    const auto named = read_csv(dir + "/named.csv"), sizes = read_csv(dir + "/sizes.csv");
    // Two sets with four forms each. The size check on the other file is an ASSERT because the
    // loop indexes both lists together.
    ASSERT_EQ(named.size(), 8u);
    ASSERT_EQ(sizes.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        const std::map<std::string, std::string>& a = named[i], &b = sizes[i];
        EXPECT_NE(a.at("grid").find(" param=uov_56_28,rainbow_17_13_13"), std::string::npos) << a.at("grid");
        // The grid's text is left out here, since one run names its sets in it and the other its
        // sizes; everything else that identifies a row must agree.
        EXPECT_EQ(identity(a, false), identity(b, false));
        EXPECT_EQ(a.at("field_ops"), b.at("field_ops"));
        EXPECT_EQ(a.at("key_bytes"), b.at("key_bytes"));
    }
    // Beside explicit sizes of the same scheme, after them.
    const auto both = mqbench({"verify", "--param", "uov_56_28", "--v", "3", "--o", "2", "--form", "cyclic", "--reps",
                               "2", "--seed", "5"});
    EXPECT_EQ(both.status, 0) << both.err;
    // The positions of the two labels in the printed table show the order: the sizes given as
    // options come before those of the named set.
    EXPECT_LT(both.out.find("UOV(3,2)"), both.out.find("UOV(56,28)")) << both.out;

    const auto eval_named = mqbench({"eval", "--param", "rainbow_17_13_13", "--points", "2", "--seed", "3"});
    const auto eval_sizes =
        mqbench({"eval", "--scheme", "rainbow", "--v1", "17", "--o1", "13", "--o2", "13", "--points", "2", "--seed", "3"});
    EXPECT_EQ(eval_named.status, 0) << eval_named.err;
    // The output of eval holds signatures and hashes and no times, so the whole text can be
    // compared. Equal text means that the same key and the same points were drawn.
    EXPECT_EQ(eval_named.out, eval_sizes.out);

    const auto sign_named = mqbench({"sign", "--param", "uov_56_28", "--structure", "plain", "--reps", "2",
                                     "--keygen-reps", "1", "--seed", "4", "--csv", dir + "/sign.csv"});
    EXPECT_EQ(sign_named.status, 0) << sign_named.err;
    const auto sign_rows = read_csv(dir + "/sign.csv");
    // One structure gives three rows, for keygen, sign and verify.
    ASSERT_EQ(sign_rows.size(), 3u);
    EXPECT_EQ(sign_rows[0].at("v"), "56");
    EXPECT_EQ(sign_rows[0].at("o"), "28");

    // The messages are compared whole, from the program's name to the final newline, so an extra
    // line on standard error fails the case too.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"verify", "--param", "uov_56_29"},
         "mqbench: --param: \"uov_56_29\" is not one of " + parameter_list() + "\n"},
        {{"verify", "--param", "rainbow_17_13_13", "--scheme", "uov"},
         "mqbench: --param: rainbow_17_13_13 is a Rainbow set, and --scheme does not take rainbow\n"},
        {{"eval", "--param", "uov_56_28,uov_68_44"}, "mqbench: --param: eval takes one set\n"},
        {{"eval", "--param", "uov_56_28", "--v", "3"},
         "mqbench: --v: eval takes the sizes of --param or of the options, not both\n"},
    };
    for (const auto& c : refused) {
        const auto result = mqbench(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.err, c.message);
    }
}

// One vocabulary: lrs is read as each subcommand has always read it and
// told once; plain names the plain forms where forms are named, standard
// and alternative the plain structure where structures are; seeded words
// alone take every --expander in sign as in verify; eval takes the seeded forms.
TEST(Program, WordsReadAsAnotherAreTold) {
    const std::string dir = make_temp_dir();
    const auto verify = mqbench({"verify", "--v", "3", "--o", "2", "--form", "lrs,plain", "--reps", "2", "--seed", "3",
                                 "--csv", dir + "/v.csv"});
    ASSERT_EQ(verify.status, 0) << verify.err;
    // One line for each word that stands for another, in the order of the list, and nothing else
    // on standard error.
    EXPECT_EQ(verify.err, "mqbench: --form: lrs is taken as lrs-geometric\n"
                          "mqbench: --form: plain is taken as standard,alternative\n");
    std::vector<std::string> forms;
    for (const auto& row : read_csv(dir + "/v.csv")) forms.push_back(row.at("form"));
    // An expanded word takes its place in the list: lrs comes first, then plain turns into
    // standard and alternative, in that order.
    EXPECT_EQ(forms, (std::vector<std::string>{"lrs-geometric", "standard", "alternative"}));

    const auto sign = mqbench({"sign", "--v", "4", "--o", "2", "--structure", "lrs,standard,seeded", "--expander",
                               "aes128ctr,shake256", "--reps", "2", "--keygen-reps", "1", "--seed", "3", "--csv",
                               dir + "/s.csv"});
    ASSERT_EQ(sign.status, 0) << sign.err;
    EXPECT_EQ(sign.err, "mqbench: --structure: lrs is taken as lrs-recurrence\n"
                        "mqbench: --structure: standard is taken as plain\n");
    // A configuration of sign has several rows; taking its keygen row alone lists each structure
    // once.
    std::vector<std::string> structures;
    for (const auto& row : read_csv(dir + "/s.csv"))
        if (row.at("operation") == "keygen") structures.push_back(row.at("form"));
    // The two expanders multiply only the seeded structure. lrs and standard come once each,
    // seeded comes twice, in the order the expanders were given.
    EXPECT_EQ(structures, (std::vector<std::string>{"lrs-recurrence", "plain", "seeded-aes128ctr", "seeded-shake256"}));

    const auto aes = mqbench({"eval", "--v", "3", "--o", "2", "--form", "seeded", "--seed", "5", "--points", "2"});
    const auto shake = mqbench({"eval", "--v", "3", "--o", "2", "--form", "seeded", "--expander", "shake256", "--seed",
                                "5", "--points", "2"});
    EXPECT_EQ(aes.status, 0) << aes.err;
    EXPECT_EQ(shake.status, 0) << shake.err;
    // Two points give two lines. The runs with and without --expander shake256 share the seed, so
    // the difference checked next can come only from the expander.
    EXPECT_EQ(std::count(aes.out.begin(), aes.out.end(), '\n'), 2) << aes.out;
    EXPECT_NE(aes.out, shake.out);
    EXPECT_EQ(mqbench({"eval", "--v", "3", "--o", "2", "--form", "seeded", "--expander", "aes128ctr,shake256"}).err,
              "mqbench: --expander: eval takes one expander\n");
}

TEST(Program, ShardUnionEqualsTheWholeGridAndMergeChecksIt) {
    // The three shard files and the whole run are kept in one folder, and every merge below is
    // made from them.
    const std::string dir = make_temp_dir();
    const std::vector<std::string> grid = {"verify", "--field", "256,31", "--scheme", "uov,rainbow", "--v", "1:3",
                                           "--o", "1,2", "--v1", "1", "--o1", "1", "--o2", "1", "--reps", "2",
                                           "--seed", "3"};
    // Adds options to a fresh copy of the grid's command line, so that the whole run and each
    // shard share every other word. A difference in those words would make merge see different
    // grids.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = grid;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return mqbench(arguments);
    };
    ASSERT_EQ(with({"--csv", dir + "/whole.csv"}).status, 0);
    std::vector<std::string> shards;
    for (int i = 1; i <= 3; ++i) {
        shards.push_back(dir + "/shard" + std::to_string(i) + ".csv");
        const auto result = with({"--shard", std::to_string(i) + "/3", "--csv", shards.back()});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // A multiset ignores the order, which differs between shards and the whole run, but still
    // counts repeated rows, which a set would hide.
    std::multiset<std::string> whole, joined;
    for (const auto& row : read_csv(dir + "/whole.csv")) whole.insert(identity(row));
    for (const std::string& shard : shards)
        for (const auto& row : read_csv(shard)) joined.insert(identity(row));
    EXPECT_EQ(joined, whole);

    // merge: the shards in any order, and the files concatenated (header once or repeated).
    const auto merged = mqbench({"merge", shards[2], shards[0], shards[1], "--csv", dir + "/merged.csv"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    std::vector<std::string> in_order;
    for (const auto& row : read_csv(dir + "/merged.csv")) in_order.push_back(identity(row));
    std::vector<std::string> expected;
    for (const auto& row : read_csv(dir + "/whole.csv")) expected.push_back(identity(row));
    // Here the order counts: the shards were given as 3, 1, 2, and the merged rows must come in
    // the order of the whole run.
    EXPECT_EQ(in_order, expected);
    {
        // The block closes the stream, and so flushes the file, before the program is started to
        // read it.
        std::ofstream cat(dir + "/cat.csv");
        cat << read_file(shards[0]);
        for (int i = 1; i < 3; ++i) {
            const std::string text = read_file(shards[static_cast<std::size_t>(i)]);
            // Drops the header line of the second and third shard, so the joined file has one
            // header and then the rows of all three.
            cat << text.substr(text.find('\n') + 1);
        }
    }
    ASSERT_EQ(mqbench({"merge", dir + "/cat.csv", "--csv", dir + "/merged2.csv"}).status, 0);
    // Both merges start from the same rows, so the files must agree byte for byte, times included.
    EXPECT_EQ(read_file(dir + "/merged2.csv"), read_file(dir + "/merged.csv"));

    // An unusable set of parts is status 1, while a wrong command line is status 2. The message
    // also works out which shard gave no rows and says how to run it again.
    const auto missing = mqbench({"merge", shards[0], shards[1], "--csv", dir + "/bad.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("configurations are missing"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("); no rows came from shard 3/3: run it again (--shard 3/3)\n"), std::string::npos)
        << missing.err;
    // With two shards absent the wording changes to the plural and lists both, so the two
    // sentences are checked separately.
    const auto missing_two = mqbench({"merge", shards[1], "--csv", dir + "/bad.csv"});
    EXPECT_NE(missing_two.err.find("); no rows came from shards 1/3, 3/3: run them again (--shard 1/3 and so on)\n"),
              std::string::npos)
        << missing_two.err;
    const auto doubled = mqbench({"merge", shards[0], shards[1], shards[2], shards[1], "--csv", dir + "/bad.csv"});
    EXPECT_EQ(doubled.status, 1);
    EXPECT_NE(doubled.err.find("appears twice"), std::string::npos) << doubled.err;
    // Shard 1 and the whole run both hold the first shard's configurations and also disagree about
    // the shard, so they cannot be put together.
    const auto other = mqbench({"merge", shards[0], dir + "/whole.csv", "--csv", dir + "/bad.csv"});
    EXPECT_EQ(other.status, 1);
    // One check for all the refused merges above, since each was told to write the same name.
    EXPECT_FALSE(fs::exists(dir + "/bad.csv"));
}

// The n column is the only difference between the two configurations, and the rows must follow the
// order in which it was given.
TEST(Program, QuadRows) {
    const std::string dir = make_temp_dir();
    const auto result =
        mqbench({"quad", "--n", "8,16", "--L", "2", "--reps", "2", "--seed", "1", "--csv", dir + "/q.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = read_csv(dir + "/q.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("n"), "8");
    EXPECT_EQ(rows[1].at("n"), "16");
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("command"), "quad");
        EXPECT_EQ(row.at("engine"), "m4ri");
        EXPECT_EQ(row.at("L"), "2");
        // A system of n variables with L = 2 gives 2n bits, so the median is divided by 16 for n =
        // 8 and by 32 for n = 16. The tolerance allows for the rounding of both numbers in the CSV
        // text.
        EXPECT_NEAR(std::stod(row.at("ticks_per_bit")),
                    std::stod(row.at("median_ticks")) / (std::stod(row.at("n")) * 2), 0.01);
        // Columns that belong to verify or sign stay empty in a quad row.
        EXPECT_EQ(row.at("form") + row.at("operation") + row.at("v") + row.at("field_ops"), "");
        EXPECT_EQ(row.at("speedup_vs_alternative"), "1.0000");
    }
    EXPECT_EQ(result.out.rfind("engine", 0), 0u) << result.out;
}

TEST(Program, QuadTakesTheFastEngine) {
    const std::string dir = make_temp_dir();
    // fast and auto both name the best backend: one row for it.
    const auto result = mqbench({"quad", "--n", "8", "--L", "2", "--reps", "2", "--seed", "1", "--engine",
                                 "m4ri,fast,auto", "--csv", dir + "/q.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = read_csv(dir + "/q.csv");
    // Three words but two rows, because fast and auto lead to the same engine and it is kept once.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("engine"), "m4ri");
    EXPECT_EQ(rows[1].at("engine"), best_quad_engine());
    EXPECT_FALSE(rows[1].at("speedup_vs_alternative").empty());
}

// UOV(4,2) in three structures and Rainbow(3,2,2) in two (no LRS Rainbow).
const std::vector<std::string> kSignGrid = {"sign", "--scheme", "uov,rainbow", "--v", "4", "--o", "2", "--v1", "3",
                                            "--o1", "2", "--o2", "2", "--reps", "3", "--keygen-reps", "2",
                                            "--seed", "7"};

// Takes the base command by value, so the shared constant is not changed. The program refuses an
// option given twice, so the extra words must not repeat one the base already has.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& extra) {
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

TEST(Program, SignRowsAndColumns) {
    const std::string dir = make_temp_dir();
    // The grid asks for three structures of two schemes, which is six pairs. The recurrence
    // structure has no Rainbow keys, so five configurations remain and the sixth is told on
    // standard error.
    const auto result = mqbench(with(kSignGrid, {"--csv", dir + "/s.csv", "--json", dir + "/s.json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "mqbench: skipped Rainbow(3,2,2) lrs-recurrence: there is no LRS form of Rainbow keys; use plain or "
                          "cyclic\n");
    const auto rows = read_csv(dir + "/s.csv");
    // Written in the grid's order: the row number divided by 3 picks the configuration and the
    // remainder picks the operation, so row 14 is the verify row of the last one.
    const struct {
        const char* scheme;
        const char* form;
        mqkit::sign::Parameters params;
    } configs[] = {
        {"uov", "plain", mqkit::sign::Parameters::uov(mqkit::sign::Structure::plain, 4, 2)},
        {"uov", "cyclic", mqkit::sign::Parameters::uov(mqkit::sign::Structure::cyclic, 4, 2)},
        {"uov", "lrs-recurrence", mqkit::sign::Parameters::uov(mqkit::sign::Structure::recurrence, 4, 2)},
        {"rainbow", "plain", mqkit::sign::Parameters::rainbow(mqkit::sign::Structure::plain, 3, 2, 2)},
        {"rainbow", "cyclic", mqkit::sign::Parameters::rainbow(mqkit::sign::Structure::cyclic, 3, 2, 2)},
    };
    const char* const operations[] = {"keygen", "sign", "verify"};
    // Five configurations by three operations. ASSERT, because the loop uses the row number as an
    // index into configs.
    ASSERT_EQ(rows.size(), 15u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& config = configs[i / 3];
        const std::string where = identity(row);
        EXPECT_EQ(row.at("command"), "sign");
        EXPECT_EQ(row.at("operation"), operations[i % 3]) << where;
        EXPECT_EQ(row.at("config"), std::to_string(i / 3)) << where;
        EXPECT_EQ(row.at("configs"), "5");
        EXPECT_EQ(row.at("field"), "256");
        EXPECT_EQ(row.at("scheme"), config.scheme) << where;
        EXPECT_EQ(row.at("form"), config.form) << where;
        EXPECT_EQ(row.at("engine"), mqkit::sign::ct::kernels_name()) << where;  // what ran
        // Columns that mean nothing for sign are joined and must be empty together.
        EXPECT_EQ(row.at("L") + row.at("field_ops") + row.at("ticks_per_op") + row.at("ticks_per_bit") +
                      row.at("speedup_vs_alternative"),
                  "")
            << where;
        // The first nine rows are the three UOV structures, with n = 4 + 2 = 6 and m = 2. The rest
        // are Rainbow(3,2,2), with n = 7 and m = 2 + 2 = 4.
        if (i < 9) {
            EXPECT_EQ(row.at("v") + "," + row.at("o") + "|" + row.at("v1") + row.at("o1") + row.at("o2"), "4,2|")
                << where;
            EXPECT_EQ(row.at("n") + "," + row.at("m"), "6,2") << where;
        } else {
            EXPECT_EQ(row.at("v") + row.at("o") + "|" + row.at("v1") + "," + row.at("o1") + "," + row.at("o2"),
                      "|3,2,2")
                << where;
            EXPECT_EQ(row.at("n") + "," + row.at("m"), "7,4") << where;
        }
        // Key generation has a repetition count of its own, given by --keygen-reps, and the reps
        // column must show the one that applied to the row.
        EXPECT_EQ(row.at("reps"), i % 3 == 0 ? "2" : "3") << where;
        EXPECT_EQ(row.at("warmup"), "0") << where;
        // Plain keys store every coefficient; structure leaves less.
        const long long n = std::stoll(row.at("n")), m = std::stoll(row.at("m"));
        EXPECT_EQ(std::stoll(row.at("key_bytes")), mqkit::sign::public_key_bytes(config.params)) << where;
        if (std::string(config.form) == "plain") {
            // (n + 1)(n + 2) / 2 counts the quadratic, linear and constant coefficients of one
            // polynomial. For UOV(4,2) it is 21 + 6 + 1 = 28, so two polynomials take 56 bytes;
            // for Rainbow(3,2,2) it is 36, and four take 144.
            EXPECT_EQ(std::stoll(row.at("key_bytes")), m * (n + 1) * (n + 2) / 2) << where;
        } else {
            EXPECT_LT(std::stoll(row.at("key_bytes")), m * (n + 1) * (n + 2) / 2) << where;
        }
        EXPECT_LE(std::stod(row.at("min_ticks")), std::stod(row.at("q1_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("q1_ticks")), std::stod(row.at("median_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("median_ticks")), std::stod(row.at("q3_ticks"))) << where;
        EXPECT_GT(std::stod(row.at("min_ticks")), 0) << where;
        EXPECT_EQ(row.at("seed"), "7");
        EXPECT_EQ(row.at("shard"), "1/1");
        // The grid's text lists every option with its default filled in, such as the three
        // structures that the command line did not name. Merge and --resume compare this text to
        // decide whether rows belong together.
        EXPECT_EQ(row.at("grid"),
                  "sign scheme=uov,rainbow structure=plain,cyclic,lrs-recurrence v=4 o=2 v1=3 o1=2 o2=2 reps=3 warmup=0 "
                  "keygen_reps=2");
    }
    EXPECT_EQ(result.out.rfind("key size", 0), 0u) << result.out;
    // A header, 15 rows and two closing lines.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + 15 + 2) << result.out;
    EXPECT_NE(result.out.find("\nRainbow(3,2,2)  cyclic          verify "), std::string::npos) << result.out;
    const nlohmann::json document = nlohmann::json::parse(read_file(dir + "/s.json"));
    ASSERT_EQ(document["rows"].size(), 15u);
    EXPECT_EQ(document["rows"][1]["operation"], "sign");
    EXPECT_EQ(document["rows"][14]["form"], "cyclic");
}

// The seeded structures' rows name their expander and count the seed and the
// stored part as key bytes.
TEST(Program, SignSeededRowsNameTheirExpander) {
    const std::string dir = make_temp_dir();
    const auto result = mqbench(
        with(kSignGrid, {"--structure", "seeded-shake256,cyclic-seeded", "--csv", dir + "/s.csv"}));
    ASSERT_EQ(result.status, 0) << result.err;
    // Nothing is skipped in this run: both seeded structures exist for Rainbow as well as for UOV.
    EXPECT_EQ(result.err, "");
    const auto rows = read_csv(dir + "/s.csv");
    // Two schemes by two structures by three operations.
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Rows come in threes, so i / 3 is the configuration and its parity tells the structure:
        // even ones are seeded-shake256, odd ones cyclic-seeded. The first six rows are UOV.
        const bool seeded = (i / 3) % 2 == 0, uov = i < 6;
        mqkit::sign::Parameters p =
            uov ? mqkit::sign::Parameters::uov(mqkit::sign::Structure::seeded, 4, 2)
                : mqkit::sign::Parameters::rainbow(mqkit::sign::Structure::seeded, 3, 2, 2);
        // The expander is set only for the first structure. The other was asked for without one
        // and must come out as aes128ctr, so the default of Parameters is left in place and has to
        // agree with the program's.
        if (seeded) p.expander = mqkit::mq::Expander::shake256;
        else p.structure = mqkit::sign::Structure::cyclic_seeded;
        EXPECT_EQ(row.at("form"), seeded ? "seeded-shake256" : "cyclic-seeded-aes128ctr") << identity(row);
        EXPECT_EQ(row.at("scheme"), uov ? "uov" : "rainbow") << identity(row);
        EXPECT_EQ(std::stoll(row.at("key_bytes")), mqkit::sign::public_key_bytes(p)) << identity(row);
        // The grid's text has the full word cyclic-seeded-aes128ctr although the command line said
        // cyclic-seeded, so that two runs spelt differently still match.
        EXPECT_EQ(row.at("grid"),
                  "sign scheme=uov,rainbow structure=seeded-shake256,cyclic-seeded-aes128ctr v=4 o=2 v1=3 o1=2 o2=2 "
                  "reps=3 warmup=0 keygen_reps=2");
    }
}

// --kernels picks the signer's kernel set for the whole run and names it in
// every row; a set this processor does not run is refused with those it does.
TEST(Program, SignKernelsAreChosenAndNamed) {
    const std::string dir = make_temp_dir();
    const auto result = mqbench(with(kSignGrid, {"--kernels", "portable", "--csv", dir + "/s.csv"}));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = read_csv(dir + "/s.csv");
    ASSERT_EQ(rows.size(), 15u);
    for (const auto& row : rows) {
        // portable is asked for by name so that the expected value is the same on any machine.
        EXPECT_EQ(row.at("engine"), "portable") << identity(row);
        EXPECT_NE(row.at("grid").find(" kernels=portable"), std::string::npos) << row.at("grid");
    }
    const auto refused = mqbench(with(kSignGrid, {"--kernels", "neon"}));
    EXPECT_EQ(refused.status, 2);
    // Only the start of the message is compared, because the list that follows portable depends on
    // the processor.
    EXPECT_EQ(refused.err.rfind("mqbench: --kernels neon: not a kernel set this processor runs (portable", 0), 0u)
        << refused.err;
}

// Every row names what ran: key generation and signing the signer's kernel
// set (the fastest by default), verification the engine's backend of that
// name; each set given verifies on its own backend.
TEST(Program, SignRowsNameTheKernelsAndTheBackendThatRan) {
    // The empty name stands for a run without --kernels. It is tested beside each set this
    // processor can run, so at least one run is made on any machine.
    std::vector<std::string> sets = {""};
    for (const mqkit::sign::ct::Backend& backend : mqkit::sign::ct::backends())
        if (backend.runs_here()) sets.push_back(backend.name);
    for (const std::string& set : sets) {
        const std::string dir = make_temp_dir();
        std::vector<std::string> extra = {"--csv", dir + "/s.csv"};
        if (!set.empty()) extra.insert(extra.end(), {"--kernels", set});
        const auto result = mqbench(with(kSignGrid, extra));
        ASSERT_EQ(result.status, 0) << result.err;
        // Without the option the expected name is the one chosen in this test process, which runs
        // on the same processor as the program.
        const std::string expected = set.empty() ? mqkit::sign::ct::kernels_name() : set;
        for (const auto& row : read_csv(dir + "/s.csv")) EXPECT_EQ(row.at("engine"), expected) << set << " " << identity(row);
    }
}

// Sign rows need more care in a merge than verify rows, since one configuration has several rows
// and is complete only with all of them.
TEST(Program, SignShardsMergeWithEveryOperation) {
    const std::string dir = make_temp_dir();
    ASSERT_EQ(mqbench(with(kSignGrid, {"--csv", dir + "/whole.csv"})).status, 0);
    for (const char* i : {"1", "2"}) {
        const auto result = mqbench(with(kSignGrid, {"--shard", std::string(i) + "/2", "--csv", dir + "/" + i + ".csv"}));
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // The structures of one size stay together: UOV in shard 1, Rainbow in shard 2.
    EXPECT_EQ(read_csv(dir + "/1.csv").size(), 9u);
    // Nine rows are the three UOV structures and six the two Rainbow ones, three operations each.
    // The files are uneven because whole groups are dealt out, not rows.
    EXPECT_EQ(read_csv(dir + "/2.csv").size(), 6u);
    const auto merged = mqbench({"merge", dir + "/2.csv", dir + "/1.csv", "--csv", dir + "/merged.csv"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    // The message counts configurations and not rows, so it says 5 for 15 rows.
    EXPECT_EQ(merged.out, "mqbench: merged 5 configurations from 2 files into " + dir + "/merged.csv\n");
    std::vector<std::string> whole, joined;
    for (const auto& row : read_csv(dir + "/whole.csv")) whole.push_back(identity(row));
    for (const auto& row : read_csv(dir + "/merged.csv")) joined.push_back(identity(row));
    EXPECT_EQ(joined, whole);

    // A configuration that lost a row (the first one's keygen) is missing, not merged.
    std::string text = read_file(dir + "/1.csv");
    // The first data row begins after the header's newline. The erase runs up to and including
    // that row's own newline, so no empty line stays behind.
    const std::size_t first = text.find('\n') + 1;
    text.erase(first, text.find('\n', first) + 1 - first);
    std::ofstream(dir + "/cut.csv") << text;
    const auto cut = mqbench({"merge", dir + "/cut.csv", dir + "/2.csv", "--csv", dir + "/bad.csv"});
    EXPECT_EQ(cut.status, 1);
    // Configuration 0 still has its sign and verify rows, yet it counts as missing as a whole.
    EXPECT_NE(cut.err.find("1 of 5 configurations are missing (numbers 0)"), std::string::npos) << cut.err;
    // Both shards have rows in the parts, so the message cannot point to an absent shard and says
    // instead that one did not finish.
    EXPECT_NE(cut.err.find("every shard of 2 gave rows, so one did not finish"), std::string::npos) << cut.err;
    const auto doubled = mqbench({"merge", dir + "/1.csv", dir + "/2.csv", dir + "/2.csv", "--csv", dir + "/bad.csv"});
    EXPECT_EQ(doubled.status, 1);
    // The UOV structures are numbers 0 to 2 and the Rainbow ones 3 and 4. With shard 2 given
    // twice, the first repeated row is therefore the keygen row of number 3.
    EXPECT_NE(doubled.err.find("configuration 3 keygen appears twice"), std::string::npos) << doubled.err;
    EXPECT_FALSE(fs::exists(dir + "/bad.csv"));
}

// The CSV text with `column` of data row `row` (0 = the first after the header) set to `value`.
std::string with_field(const std::string& text, std::size_t row, const std::string& column, const std::string& value) {
    std::istringstream lines(text);
    std::string line, result;
    std::getline(lines, line);
    result = line + "\n";
    const std::vector<std::string> header = parse_csv_line(line);
    // A column name that is not in the header gives an index one past the last, and fields.at()
    // below then throws, so a misspelt case stops the test instead of leaving the text unchanged.
    const std::size_t at = static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
    for (std::size_t i = 0; std::getline(lines, line); ++i) {
        std::vector<std::string> fields = parse_csv_line(line);
        if (i == row) fields.at(at) = value;
        // Each row is parsed and written again, not only the changed one, so quoting is kept
        // wherever a field needs it. A row number beyond the end changes nothing.
        result += csv_line(fields);
    }
    return result;
}

// Every field merge reads is checked, and parts of another seed, build or
// processor are refused: status 1, a message naming the line, no file.
TEST(Merge, RefusesRowsThatDoNotFit) {
    // Two sizes in two forms make four configurations. Shard 1 holds numbers 0 and 1, shard 2
    // holds 2 and 3, and each case below changes one field in the first row of shard 2.
    const std::string dir = make_temp_dir();
    // The list ends in --shard without a value, so the words added by with() have to start with
    // the shard.
    const std::vector<std::string> grid = {"verify", "--v", "2,3", "--o", "2", "--form", "standard,alternative",
                                           "--reps", "2", "--seed", "3", "--shard"};
    ASSERT_EQ(mqbench(with(grid, {"1/2", "--csv", dir + "/1.csv"})).status, 0);
    ASSERT_EQ(mqbench(with(grid, {"2/2", "--csv", dir + "/2.csv"})).status, 0);
    const std::string second = read_file(dir + "/2.csv");
    // The unchanged parts merge, which shows that a refusal below comes from the changed field and
    // from nothing else in the files.
    ASSERT_EQ(mqbench({"merge", dir + "/1.csv", dir + "/2.csv", "--csv", dir + "/ok.csv"}).status, 0);
    const struct {
        const char* column;
        const char* value;
        const char* message;
    } cases[] = {
        {"configs", "2junk", "bad.csv line 2: configs: \"2junk\" is not a whole number"},
        {"configs", "-4", "configs: \"-4\" is not a whole number"},
        {"configs", "99999999999999999999", "configs: \"99999999999999999999\" is beyond"},
        {"configs", "5", "its configs \"5\" differs from \"4\" of "},
        {"configs", "0", "configs is 0"},
        {"config", "2junk", "config: \"2junk\" is not a whole number"},
        {"config", "", "config: \"\" is not a whole number"},
        {"config", "4", "configuration 4 is beyond the grid of 4 configurations (numbers 0 to 3)"},
        {"seed", "4", "its seed \"4\" differs from \"3\" of "},
        {"seed", "3x", "seed: \"3x\" is not a whole number"},
        {"version", "mqkit 0.0 (other)", "its version \"mqkit 0.0 (other)\" differs"},
        {"compiler", "clang++ 99", "its compiler \"clang++ 99\" differs"},
        {"build_flags", "Debug: -O0", "its build_flags \"Debug: -O0\" differs"},
        {"cpu_model", "Another CPU", "its cpu_model \"Another CPU\" differs"},
        {"grid", "verify other", "belongs to another grid"},
        {"command", "bogus", "command \"bogus\" is not verify, quad or sign"},
        {"operation", "sign", "operation \"sign\" does not belong to verify"},
        {"median_ticks", "fast", "bad.csv line 2: median_ticks \"fast\" is not a number"},
        {"key_bytes", "-1", "bad.csv line 2: key_bytes is negative"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir + "/bad.csv", std::ios::trunc) << with_field(second, 0, c.column, c.value);
        const auto result = mqbench({"merge", dir + "/1.csv", dir + "/bad.csv", "--csv", dir + "/out.csv"});
        const std::string where = std::string(c.column) + "=" + c.value;
        EXPECT_EQ(result.status, 1) << where << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << where << ": " << result.err;
        // Checked in each round, because the same output name is used by all the cases and a file
        // left by one would hide the fault of another.
        EXPECT_FALSE(fs::exists(dir + "/out.csv")) << where;
    }
    // A lone row claiming a huge grid: counted, not allocated.
    std::string lone = second.substr(0, second.find('\n', second.find('\n') + 1) + 1);
    std::ofstream(dir + "/lone.csv", std::ios::trunc) << with_field(lone, 0, "configs", "4000000000000");
    // The one row is number 2, so of 4,000,000,000,000 claimed configurations all but one are
    // missing, and the list of numbers runs 0 1 3 4 5. Storage of the claimed size would not fit,
    // hence the check that a clear message comes back.
    const auto huge = mqbench({"merge", dir + "/lone.csv", "--csv", dir + "/out.csv"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("3999999999999 of 4000000000000 configurations are missing (numbers 0 1 3 4 5"),
              std::string::npos)
        << huge.err;

    // Shards of the same grid run with another seed.
    ASSERT_EQ(mqbench({"verify", "--v", "2,3", "--o", "2", "--form", "standard,alternative", "--reps", "2", "--seed",
                       "4", "--shard", "2/2", "--csv", dir + "/other.csv"})
                  .status,
              0);
    const auto seeds = mqbench({"merge", dir + "/1.csv", dir + "/other.csv", "--csv", dir + "/out.csv"});
    EXPECT_EQ(seeds.status, 1);
    EXPECT_NE(seeds.err.find("its seed \"4\" differs from \"3\""), std::string::npos) << seeds.err;
    EXPECT_FALSE(fs::exists(dir + "/out.csv"));
}

// merge --json writes the document a run's --json writes: the shards' rows
// in the grid's order (numbers as the CSV holds them), their seed, machine
// and build, the merge's own command line; --json or --plot alone is enough.
TEST(Merge, WritesTheJsonOfARunAndNeedsNoCsv) {
    // The shards are run with both outputs, so that the merged document can be compared with the
    // JSON the runs wrote themselves.
    const std::string dir = make_temp_dir();
    const std::vector<std::string> grid = {"verify", "--v", "2,3", "--o", "2", "--form", "standard,alternative",
                                           "--reps", "2", "--seed", "3", "--shard"};
    for (const char* i : {"1", "2"})
        ASSERT_EQ(mqbench(with(grid, {std::string(i) + "/2", "--csv", dir + "/" + i + ".csv", "--json",
                                      dir + "/" + i + ".json"}))
                      .status,
                  0);
    const auto merged = mqbench({"merge", dir + "/1.csv", dir + "/2.csv", "--json", dir + "/m.json"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "mqbench: merged 4 configurations from 2 files into " + dir + "/m.json\n");
    EXPECT_EQ(merged.err, "");
    // The merge was given no --csv, so no CSV may appear beside the JSON.
    EXPECT_FALSE(fs::exists(dir + "/m.csv"));
    const nlohmann::json document = nlohmann::json::parse(read_file(dir + "/m.json"));
    const nlohmann::json first = nlohmann::json::parse(read_file(dir + "/1.json"));
    nlohmann::json expected_rows = nlohmann::json::array();
    for (const char* i : {"1", "2"}) {
        const nlohmann::json part = nlohmann::json::parse(read_file(dir + "/" + i + ".json"));
        for (const auto& row : part["rows"]) expected_rows.push_back(row);
    }
    // A run's rows carry their number in the whole grid, so sorting by config gives the order that
    // merge has to produce.
    std::sort(expected_rows.begin(), expected_rows.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return a["config"] < b["config"]; });
    // Equal, a number within what its CSV text keeps (one decimal at most).
    const auto same = [](const nlohmann::json& a, const nlohmann::json& b) {
        // A number read back from CSV text may be an integer where the run had a fraction, so
        // numbers of either kind are compared by distance. Strings, nulls and whole numbers must
        // be equal.
        if (a.is_number_float() || b.is_number_float())
            return a.is_number() && b.is_number() && std::abs(a.get<double>() - b.get<double>()) <= 0.5;
        return a == b;
    };
    std::vector<std::string> keys, expected_keys;
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    for (const auto& [key, value] : first.items()) expected_keys.push_back(key);
    // Comparing the lists of top-level keys finds a section that merge leaves out or adds, which a
    // check of single values would not.
    EXPECT_EQ(keys, expected_keys);
    // These sections are copied exactly. The machine section is compared with the tolerance, since
    // it holds measured numbers, and arguments is left to its own check because it describes the
    // merge.
    for (const char* key : {"tool", "version", "seed", "build"}) EXPECT_EQ(document[key], first[key]) << key;
    for (const auto& [key, value] : first["machine"].items())
        EXPECT_TRUE(same(document["machine"][key], value)) << key << " " << document["machine"][key] << " " << value;
    EXPECT_EQ(document["arguments"], nlohmann::json({"merge", dir + "/1.csv", dir + "/2.csv", "--json", dir + "/m.json"}));
    ASSERT_EQ(document["rows"].size(), 4u);
    for (std::size_t i = 0; i < expected_rows.size(); ++i) {
        // The number of columns is compared first, since the loop over the expected row would not
        // notice an extra column in the merged one.
        ASSERT_EQ(document["rows"][i].size(), expected_rows[i].size()) << i;
        for (const auto& [key, value] : expected_rows[i].items())
            EXPECT_TRUE(same(document["rows"][i][key], value)) << i << " " << key << ": " << document["rows"][i][key]
                                                               << " against " << value;
    }

    // With --csv too, both are written and named.
    const auto both = mqbench({"merge", dir + "/1.csv", dir + "/2.csv", "--csv", dir + "/b.csv", "--json", dir + "/b.json"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "mqbench: merged 4 configurations from 2 files into " + dir + "/b.csv, " + dir + "/b.json\n");
    // The rows do not depend on whether a CSV is written beside them.
    EXPECT_EQ(nlohmann::json::parse(read_file(dir + "/b.json"))["rows"], document["rows"]);
    // On standard output the document alone, the line saying so on standard error.
    const auto piped = mqbench({"merge", dir + "/1.csv", dir + "/2.csv", "--json", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // Parsing the whole of standard output succeeds only if no other text is mixed into it.
    EXPECT_EQ(nlohmann::json::parse(piped.out)["rows"], document["rows"]);
    EXPECT_EQ(piped.err, "mqbench: merged 4 configurations from 2 files into -\n");
    // GTEST_SKIP leaves the test here, so the checks above have already run on a machine without
    // matplotlib and only the plot is left out.
    if (std::system("/usr/bin/python3 -c 'import matplotlib' 2>/dev/null") != 0) GTEST_SKIP() << "no matplotlib";
    const auto plot = mqbench({"merge", dir + "/1.csv", dir + "/2.csv", "--plot", dir + "/p.svg"});
    ASSERT_EQ(plot.status, 0) << plot.err;
    EXPECT_EQ(plot.out, "mqbench: merged 4 configurations from 2 files into " + dir + "/p.svg\n");
    EXPECT_NE(read_file(dir + "/p.svg").find("<svg"), std::string::npos);
}

// A part merge cannot read is named with the reason, one of another
// version's columns with how they differ: status 1, nothing written.
TEST(Merge, APartThatCannotBeReadIsToldWithTheReason) {
    // One good part is made first and given in front of each bad one, so the message must name the
    // second.
    const std::string dir = make_temp_dir();
    ASSERT_EQ(mqbench({"verify", "--v", "2", "--o", "2", "--reps", "2", "--seed", "3", "--csv", dir + "/1.csv"}).status,
              0);
    fs::create_directory(dir + "/folder.csv");
    std::ofstream(dir + "/locked.csv") << read_file(dir + "/1.csv");
    // The content is written before the permissions are taken away, as afterwards the file could
    // not be opened for writing by an ordinary user.
    fs::permissions(dir + "/locked.csv", fs::perms::none);
    const std::string rows = read_file(dir + "/1.csv").substr(read_file(dir + "/1.csv").find('\n'));
    // Three headers that differ from the right one in one way each: the last column missing, an
    // extra one at the end, and two neighbours exchanged. The last has the same names and count,
    // so it is found only by comparing the order.
    std::vector<std::string> fewer = csv_header(), more = csv_header(), swapped = csv_header();
    const std::string last = fewer.back();
    fewer.pop_back();
    more.push_back("watts");
    std::swap(swapped[1], swapped[2]);
    const std::pair<const char*, std::string> headers[] = {
        {"/fewer.csv", csv_line(fewer)}, {"/more.csv", csv_line(more)}, {"/swapped.csv", csv_line(swapped)},
        {"/text.csv", "hello\n"}};
    for (const auto& [name, header] : headers) std::ofstream(dir + name) << header << rows;
    const std::string other = " has other columns than this mqbench writes (";
    const std::string version = "): another version wrote it; merge it with that version";
    const struct {
        std::string part, says;
    } cases[] = {
        {dir + "/none.csv", "cannot read \"" + dir + "/none.csv\": No such file or directory"},
        {dir + "/folder.csv", "cannot read \"" + dir + "/folder.csv\": Is a directory"},
        {dir + "/locked.csv", "cannot read \"" + dir + "/locked.csv\": Permission denied"},
        {dir + "/fewer.csv", dir + "/fewer.csv" + other + "without " + last + version},
        {dir + "/more.csv", dir + "/more.csv" + other + "with watts" + version},
        {dir + "/swapped.csv", dir + "/swapped.csv" + other + "in another order" + version},
        {dir + "/text.csv", dir + "/text.csv does not start with mqbench's CSV header"},
    };
    for (const auto& c : cases) {
        if (c.part == dir + "/locked.csv" && ::geteuid() == 0) continue;  // root reads it all the same
        const auto result = mqbench({"merge", dir + "/1.csv", c.part, "--csv", dir + "/out.csv"});
        EXPECT_EQ(result.status, 1) << c.part;
        EXPECT_EQ(result.out, "") << c.part;
        // The whole message is compared, so the system's reason for a file that cannot be opened
        // has to appear word for word.
        EXPECT_EQ(result.err, "mqbench: merge: " + c.says + "\n");
        EXPECT_FALSE(fs::exists(dir + "/out.csv")) << c.part;
    }
}

// ---------------------------------------------------------------------------
// A run in progress: its lock, its rows as measured, a signal

// mqbench started in the background (output dropped); ended with SIGKILL
// if a test leaves it running.
class Background {
public:
    // Standard error goes to `errors` when one is named.
    explicit Background(const std::vector<std::string>& arguments, const std::string& errors = "/dev/null") {
        // The first word is the program's own path, as argv[0] by custom.
        std::vector<std::string> words = {MQBENCH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so that vector must not be changed or
        // destroyed until posix_spawn has returned.
        for (std::string& word : words) argv.push_back(word.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is standard output. The table of a background run is not looked at, and
        // sending it to /dev/null keeps it out of the test's own output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Descriptor 2 is standard error. O_CREAT and O_TRUNC let a test name a file that does not
        // exist yet, and the default /dev/null is simply opened.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns an error number and not -1 when it fails. pid_ is then set to -1,
        // which tells the destructor that there is no child to end.
        if (posix_spawn(&pid_, MQBENCH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        // Runs when a test returns early at a failed ASSERT. waitpid after the kill collects the
        // child, so that no dead process is left behind and its files are no longer being written.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The wait status after `signal`.
    int end_with(int signal) {
        // Call this only with a child running: for kill, a process id of -1 means every process
        // the caller may signal, and that is the value pid_ has without a child.
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The child has been collected and the system may give its number to another process, so
        // the destructor must not signal it again.
        pid_ = -1;
        return status;
    }

private:
    // The child's process id while it is running or not yet collected, and -1 otherwise. The copy
    // is also how tests work out the names of the run's files.
    pid_t pid_ = -1;
};

// Counts newlines, so a last line that is still being written does not count as a line yet.
std::size_t lines_of(const std::string& path) {
    const std::string text = read_file(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits (up to a minute) until `path` holds at least `lines` lines.
bool wait_for_lines(const std::string& path, std::size_t lines) {
    // 600 rounds of 100 ms make the minute. The file is tested for first, because the program may
    // not have created it when the wait begins.
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(path) && lines_of(path) >= lines) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A quick configuration, then one that runs for a long time.
std::vector<std::string> long_run(const std::string& csv) {
    // v = 2 finishes soon, while 10,000,000 repetitions at v = 300 keep the program busy until the
    // test ends it. The test can therefore rely on one finished row and on a second configuration
    // under way.
    return {"verify", "--v", "2,300", "--o", "4", "--form", "standard", "--reps", "10000000", "--warmup", "0",
            "--seed", "1", "--csv", csv, "--json", csv + ".json"};
}

// The hidden file a run writes its rows to as they are measured.
std::string partial_of(const std::string& dir, const std::string& name, pid_t pid) {
    // For r.csv and process 123 the name is .r.csv.partial-123.csv: hidden by the leading dot, its
    // own for each process, and with the extension repeated at the end.
    return dir + "/." + name + ".partial-" + std::to_string(pid) + fs::path(name).extension().string();
}

// SIGINT, SIGTERM or SIGHUP: the partial files and the lock go, the rows
// measured so far stay under a name of their own (one no result glob such as
// r*.csv takes in), the process ends by the signal.
TEST(Interrupted, RowsAreKeptAndPartialsRemoved) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string dir = make_temp_dir();
        // Standard error goes to a folder of its own, so that the listing of dir below shows only
        // what the program left there.
        const std::string csv = dir + "/r.csv", errors = make_temp_dir() + "/err";
        Background run(long_run(csv), errors);
        ASSERT_GT(run.pid(), 0);
        const std::string pid = std::to_string(run.pid());
        const std::string partial = partial_of(dir, "r.csv", run.pid());
        // Two lines are the header and the first row. The signal must not come earlier, or there
        // would be no measured row to keep.
        ASSERT_TRUE(wait_for_lines(partial, 2)) << "no row in " << partial;
        EXPECT_TRUE(fs::exists(csv + ".lock"));
        const int status = run.end_with(signal);
        // The parent must see a death by the signal and not an ordinary exit status, so that a
        // shell or a job system can tell that the run was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
        // One name is left: the rows. The lock, the hidden CSV and whatever was begun for --json
        // are gone. The name ends in the process id, so that a second interrupted run does not
        // overwrite the first.
        EXPECT_EQ(left, std::vector<std::string>{"r.csv.interrupted-" + pid}) << "signal " << signal;
        const auto rows = read_csv(csv + ".interrupted-" + pid);
        EXPECT_NE(read_file(errors).find("mqbench: interrupted; the rows measured so far are in " + csv +
                                         ".interrupted-" + pid + "; to measure only the rest, run the same command "
                                         "with --seed 1 --resume " + csv + ".interrupted-" + pid + "\n"),
                  std::string::npos)
            << read_file(errors);
        // The configuration that was being measured leaves no row. The kept one still says that
        // the grid has 2 configurations, so the file shows that it is not complete.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("v"), "2");
        EXPECT_EQ(rows[0].at("configs"), "2");
    }
}

// A second run writing the same file is refused while the first runs, and
// leaves the first one's files alone.
TEST(Interrupted, TwoRunsCannotWriteOneFile) {
    // The first run is kept busy in the background while three other commands try for the same
    // file.
    const std::string dir = make_temp_dir();
    const std::string csv = dir + "/r.csv";
    Background first(long_run(csv));
    const std::string partial = partial_of(dir, "r.csv", first.pid());
    // One line, the header, is enough here: it shows that the first run has opened its files and
    // holds the lock.
    ASSERT_TRUE(wait_for_lines(partial, 1));
    // The three ways are the same path, the same file spelt with /./ and named beside a free JSON
    // file, and a merge. The second must be refused although its text differs, so the paths cannot
    // be compared as strings.
    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"verify", "--v", "2", "--o", "2", "--csv", csv},
          std::vector<std::string>{"quad", "--n", "8", "--L", "2", "--json", dir + "/x.json", "--csv", dir + "/./r.csv"},
          std::vector<std::string>{"merge", partial, "--csv", csv}}) {
        const auto result = mqbench(second);
        EXPECT_EQ(result.status, 2) << second[0] << ": " << result.err;
        // The message gives the holder's process id and host, so that a user can find the run or
        // see that it is on another machine.
        EXPECT_NE(result.err.find("is being written by another mqbench run (process " + std::to_string(first.pid()) +
                                  ")"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(") on host " + host_name() + ";"), std::string::npos) << result.err;
        EXPECT_TRUE(fs::exists(partial));
        EXPECT_TRUE(fs::exists(csv + ".lock"));
        // x.json was free, but the command is refused as a whole and must not leave that file
        // behind either.
        EXPECT_FALSE(fs::exists(dir + "/x.json"));
    }
    // The program removes its lock when ended by SIGTERM, so the next run can take the same name
    // at once.
    first.end_with(SIGTERM);
    // Once the first is gone, the file is free.
    ASSERT_EQ(mqbench({"verify", "--v", "2", "--o", "2", "--reps", "2", "--csv", csv}).status, 0);
    EXPECT_EQ(read_csv(csv).size(), 4u);
    EXPECT_FALSE(fs::exists(csv + ".lock"));
}

// ---------------------------------------------------------------------------
// Output files: links, devices, existing results, a full disk

std::vector<std::string> names_in(const std::string& dir) {
    // A directory iterator gives names in no fixed order, so they are sorted for comparing with a
    // written list. Hidden names are included, which is how left-over temporary files are found.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path) {
    // lstat describes a link itself, where stat would describe its target; S_ISLNK could never be
    // true with stat.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The smallest useful run: one configuration, two repetitions and a fixed seed, so a CSV it writes
// has a header and one row.
std::vector<std::string> tiny_run(const std::vector<std::string>& outputs) {
    std::vector<std::string> words = {"verify", "--v", "2", "--o", "2", "--form", "standard", "--reps", "2", "--seed", "1"};
    words.insert(words.end(), outputs.begin(), outputs.end());
    return words;
}

// A link planted where a run would write (the lock beside the file, or the
// file itself) is refused before anything is measured; the link's target and
// the link stay as they were.
TEST(OutputFiles, PlantedLinksAreNeverFollowed) {
    const struct {
        std::vector<std::string> arguments;  // FILE stands for the path planted
        std::string file;
    } cases[] = {
        {tiny_run({"--csv", "FILE"}), "out.csv"},
        {tiny_run({"--json", "FILE"}), "out.json"},
        {tiny_run({"--plot", "FILE"}), "out.svg"},
        {{"eval", "--v", "2", "--o", "2", "--seed", "1", "--key-out", "FILE"}, "key.txt"},
        {{"merge", "PART", "--csv", "FILE"}, "merged.csv"},
    };
    for (const auto& c : cases) {
        // Each output option is tried twice, with the link under the lock's name and with the link
        // under the file's own name.
        for (const bool lock : {true, false}) {
            // The target and the part for merge lie in another folder, so that dir holds nothing
            // but the planted link.
            const std::string dir = make_temp_dir(), other = make_temp_dir();
            const std::string victim = other + "/victim", part = other + "/part.csv";
            std::ofstream(victim) << "victim\n";
            // The merge case needs a readable part, or it could be refused for its input before
            // the output is looked at.
            ASSERT_EQ(mqbench(tiny_run({"--csv", part})).status, 0);
            const std::string file = dir + "/" + c.file, planted = lock ? file + ".lock" : file;
            ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
            std::vector<std::string> arguments = c.arguments;
            // FILE and PART are replaced by the paths of this round; the other words are kept.
            for (std::string& word : arguments) word = word == "FILE" ? file : word == "PART" ? part : word;
            const auto result = mqbench(arguments);
            EXPECT_EQ(result.status, 2) << c.file << " " << lock << ": " << result.err;
            // The two refusals differ: something under the lock's name that is no lock of the
            // program, and an output that is a link.
            EXPECT_NE(result.err.find(lock ? "is not a lock file of mqbench" : "is a symbolic link"), std::string::npos)
                << result.err;
            EXPECT_EQ(read_file(victim), "victim\n") << c.file << " " << lock;
            EXPECT_TRUE(S_ISLNK(mode_of(planted)));
            // The folder still holds only the link, so no lock and no temporary file was left on
            // the way to the refusal.
            EXPECT_EQ(names_in(dir), std::vector<std::string>{fs::path(planted).filename().string()});
        }
    }
}

// Links planted under the temporary names of the next process ids (as a
// user of a shared folder could): the run writes its own files beside them,
// and neither the links nor their target change.
TEST(OutputFiles, LinksPlantedForTheNextProcessIdsAreLeftAlone) {
    // On Linux this file gives the last process id handed out in the current namespace, from which
    // the ids of the next processes can be foretold.
    std::ifstream last_pid("/proc/sys/kernel/ns_last_pid");
    long long last = 0;
    if (!(last_pid >> last)) GTEST_SKIP() << "no ns_last_pid";
    const std::string dir = make_temp_dir(), other = make_temp_dir();
    const std::string victim = other + "/victim";
    std::ofstream(victim) << "victim\n";
    std::vector<std::string> planted;
    // The program gets one of the next ids but not surely the very next one, as other processes
    // start too. 400 ids by three names make 1,200 links.
    for (long long pid = last + 1; pid <= last + 400; ++pid)
        for (const char* name : {"/.out.csv.partial-", "/.out.csv.finished-", "/.out.json.partial-"}) {
            // Temporary names repeat the extension at the end, as in partial_of:
            // .out.csv.partial-123.csv.
            const std::string extension = std::string(name).find("json") != std::string::npos ? ".json" : ".csv";
            planted.push_back(dir + name + std::to_string(pid) + extension);
            ASSERT_EQ(::symlink(victim.c_str(), planted.back().c_str()), 0);
        }
    const auto result = mqbench(tiny_run({"--csv", dir + "/out.csv", "--json", dir + "/out.json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(victim), "victim\n");
    // Had the rows been written through a link they would be missing here and present in the
    // target, which the line before has checked.
    EXPECT_EQ(read_csv(dir + "/out.csv").size(), 1u);
    EXPECT_TRUE(S_ISREG(mode_of(dir + "/out.csv")));
    EXPECT_TRUE(S_ISREG(mode_of(dir + "/out.json")));
    for (const std::string& link : planted) EXPECT_TRUE(S_ISLNK(mode_of(link))) << link;
    // The two results are the only names added, so the run also cleared away its lock and the
    // temporary files it used in place of the taken names.
    EXPECT_EQ(names_in(dir).size(), planted.size() + 2);
}

// The temporary file replaced between its creation and the first write, by
// a link or by a file of another user's: the rows go only into the file
// created for them, nothing is placed, and the stand-in is removed.
struct Planted {
    // The path a link points to. The test also creates this file and looks at it afterwards when
    // the replacement is an ordinary file.
    std::string target;  // of the link
    bool link = true;    // else a world-writable file
};
// A variable at namespace level, because the hook is a plain function that receives only the path
// of the temporary file and has no other way to learn which case is running.
Planted planted;

// Takes the name of the temporary file away from the file that was created for it and gives it to
// something else. It returns nothing, which the ASSERT inside requires.
void plant(const std::string& temporary) {
    ::unlink(temporary.c_str());
    if (planted.link) {
        ASSERT_EQ(::symlink(planted.target.c_str(), temporary.c_str()), 0);
    } else {
        // Mode 0666 is set in the next step, after the file has been written, so the process's
        // umask cannot narrow it.
        std::ofstream(temporary) << "planted\n";
        ::chmod(temporary.c_str(), 0666);
    }
}

TEST(OutputFiles, AReplacedTemporaryFileNeverReceivesTheRows) {
    for (const bool link : {true, false}) {
        // With rows the output is appended piece by piece before the commit; without, the commit
        // writes everything itself. Both paths have to notice the replacement, for a link and for
        // a file, which makes four cases.
        for (const bool rows : {true, false}) {
            const std::string dir = make_temp_dir(), other = make_temp_dir();
            planted = {other + "/victim", link};
            std::ofstream(planted.target) << "victim\n";
            ::chmod(planted.target.c_str(), 0644);
            // The hook lives in the library code linked into the test, so OutputFile is used in
            // this process and the program is not started.
            hooks::set_after_create_hook(plant);
            std::string error;
            bool committed = false;
            {
                // The block ends the object's life before the folder is listed, so what the
                // destructor clears away is counted as well as what commit does.
                OutputFile file("mqbench", "--csv", dir + "/r.csv");
                if (rows) {
                    // Appending still succeeds after the replacement. It is the commit, which has
                    // to place the file by its name, that must fail.
                    ASSERT_TRUE(file.append("header\n", error)) << error;
                    ASSERT_TRUE(file.append("row\n", error)) << error;
                }
                committed = file.commit("header\nrow\n", error);
            }
            // The hook stays set for the whole process, so it is removed before another OutputFile
            // can be created.
            hooks::set_after_create_hook(nullptr);
            EXPECT_FALSE(committed);
            EXPECT_NE(error.find("--csv: cannot write \"" + dir + "/r.csv\": its temporary file was replaced"),
                      std::string::npos)
                << error;
            EXPECT_EQ(read_file(planted.target), "victim\n");
            // The permissions are looked at too, since a change of mode made by name would go
            // through the link to its target.
            EXPECT_EQ(mode_of(planted.target) & 0777, 0644u);
            // Neither the result nor the temporary name is left, so the file put in its place is
            // gone too.
            EXPECT_EQ(names_in(dir), std::vector<std::string>{}) << link << rows;
        }
    }
}

// Standard output, a device and a FIFO are written straight through and stay
// what they are; no file named "-" appears.
TEST(OutputFiles, StandardOutputDevicesAndFifosAreWrittenThrough) {
    // With --csv - the program prints its table first and the CSV after the closing seed line.
    const auto to_stdout = mqbench(tiny_run({"--csv", "-"}));
    ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
    const std::size_t seed = to_stdout.out.find("seed 1\n");
    ASSERT_NE(seed, std::string::npos);
    // "seed 1" and its newline are 7 characters, so the CSV header must start exactly 7 places
    // after the match.
    EXPECT_EQ(to_stdout.out.substr(seed + 7, csv_line(csv_header()).size()), csv_line(csv_header()));
    EXPECT_FALSE(fs::exists("-"));

    const auto to_null = mqbench(tiny_run({"--csv", "/dev/null", "--json", "/dev/null"}));
    EXPECT_EQ(to_null.status, 2) << to_null.err;  // one file named twice
    const auto to_device = mqbench(tiny_run({"--json", "/dev/null"}));
    EXPECT_EQ(to_device.status, 0) << to_device.err;
    // Placing a finished file by renaming would put an ordinary file where the device was. That it
    // is still a character device shows that it was written in place.
    EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));

    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/rows.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader has to
    // run beside the program; reading afterwards would leave both waiting.
    std::thread reader([&] { received = read_file(fifo); });
    const auto to_fifo = mqbench(tiny_run({"--csv", fifo}));
    // The join comes before received is used, as the thread writes that string until it ends.
    reader.join();
    EXPECT_EQ(to_fifo.status, 0) << to_fifo.err;
    EXPECT_EQ(received.rfind(csv_line(csv_header()), 0), 0u) << received;
    // The header and one row: the reader got the whole CSV, and got it once.
    EXPECT_EQ(std::count(received.begin(), received.end(), '\n'), 2);
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"rows.csv"});
}

// An existing result is refused unless --force replaces it (keeping its
// permissions) or --append adds the rows to a CSV of the same columns; a
// read-only file is kept in every case.
TEST(OutputFiles, ExistingResultsAreNotReplacedWithoutAWord) {
    const std::string dir = make_temp_dir();
    const std::string csv = dir + "/r.csv", json = dir + "/r.json", key = dir + "/k.txt";
    ASSERT_EQ(mqbench(tiny_run({"--csv", csv, "--json", json})).status, 0);
    ASSERT_EQ(mqbench({"eval", "--v", "2", "--o", "2", "--seed", "1", "--key-out", key}).status, 0);
    // The contents are kept in memory, so that after all the refusals the files can be compared
    // byte for byte.
    const std::string first = read_file(csv), first_json = read_file(json), first_key = read_file(key);
    // --append works on the CSV only, so an existing JSON file named beside it is still refused,
    // and --append without --csv is an error. Appending to the key file fails since its first line
    // is not the header of a result file.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {tiny_run({"--csv", csv}), "--csv: \"" + csv + "\" already exists; not replaced without --force (or --append"},
        {tiny_run({"--json", json}), "--json: \"" + json + "\" already exists; not replaced without --force"},
        {tiny_run({"--append", "--csv", dir + "/new.csv", "--json", json}), "--json: \"" + json + "\" already exists"},
        {tiny_run({"--append"}), "--append: adds rows to a --csv file"},
        {{"eval", "--v", "2", "--o", "2", "--seed", "2", "--key-out", key}, "--key-out: \"" + key + "\" already exists"},
        {{"merge", csv, "--csv", csv}, "--csv: \"" + csv + "\" already exists"},
        {tiny_run({"--append", "--csv", key}), "has other columns than this mqbench writes"},
    };
    for (const auto& c : refused) {
        const auto result = mqbench(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(read_file(csv), first);
    EXPECT_EQ(read_file(json), first_json);
    EXPECT_EQ(read_file(key), first_key);

    // An unusual mode is set first, so that the check after --force shows whether the old
    // permissions were carried over to the new file.
    ASSERT_EQ(::chmod(csv.c_str(), 0600), 0);
    const auto forced = mqbench({"verify", "--v", "3", "--o", "2", "--form", "standard", "--reps", "2", "--seed", "1",
                                 "--csv", csv, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    // The forced run uses v = 3, where the first file had v = 2, so the row itself tells that the
    // old content is gone.
    EXPECT_EQ(read_csv(csv).at(0).at("v"), "3");
    EXPECT_EQ(mode_of(csv) & 07777, 0600u);

    const auto appended = mqbench(tiny_run({"--csv", csv, "--append"}));
    ASSERT_EQ(appended.status, 0) << appended.err;
    const auto rows = read_csv(csv);
    // The appended row follows the one that was there, and the header is not repeated: read_csv
    // would count it as a row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("v"), "3");
    EXPECT_EQ(rows[1].at("v"), "2");
    EXPECT_EQ(mode_of(csv) & 07777, 0600u);

    ASSERT_EQ(::chmod(csv.c_str(), 0444), 0);
    const std::string kept = read_file(csv);
    for (const char* flag : {"--force", "--append"}) {
        const auto result = mqbench(tiny_run({"--csv", csv, flag}));
        EXPECT_EQ(result.status, 2) << flag;
        EXPECT_NE(result.err.find("--csv: \"" + csv + "\" is read-only; it is kept as it is"), std::string::npos)
            << result.err;
        EXPECT_EQ(read_file(csv), kept);
        EXPECT_EQ(mode_of(csv) & 07777, 0444u);
    }
    // Only the three results are left. new.csv, named in a refused command, was not created.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"k.txt", "r.csv", "r.json"}));
}

// A file that cannot take its rows (a file size limit, as a full disk
// would): the table of what was measured is printed, the message names the
// file and the reason, and the rows written before stay whole under a name
// of their own. A device that is full fails only its own file.
TEST(OutputFiles, AFullDiskKeepsTheTableAndTheRowsWritten) {
    // The size limit is set with prlimit, which starts the program given after its own options;
    // without that tool the case cannot be produced.
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
    const std::string dir = make_temp_dir();
    const std::string csv = dir + "/r.csv";
    // The header and one row (about 1,500 bytes) fit, the second row does not.
    std::vector<std::string> arguments = {"--fsize=2000", MQBENCH, "verify", "--v", "2,3,4", "--o", "2", "--form",
                                          "standard", "--reps", "2", "--seed", "1", "--csv", csv};
    const auto result = run_program("/usr/bin/prlimit", "", {}, arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("UOV(2,2)"), std::string::npos) << result.out;
    // The second configuration was measured before its row failed to be written, so it appears in
    // the printed table although the file lacks it.
    EXPECT_NE(result.out.find("UOV(3,2)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("seed 1\n"), std::string::npos) << result.out;
    const std::vector<std::string> left = names_in(dir);
    // The lock and the temporary name are gone, and the one file that remains carries the name of
    // an interrupted result.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("r.csv.interrupted-", 0), 0u) << left[0];
    EXPECT_NE(result.err.find("mqbench: --csv: writing the rows of \"" + csv + "\" failed: File too large; the run "
                              "stopped after 2 rows; the rows written before are in " + dir + "/" + left[0] + "\n"),
              std::string::npos)
        << result.err;
    const auto rows = read_csv(dir + "/" + left[0]);
    // One row although two were measured: the one that did not fit left no broken line at the end,
    // and the file can be read as it is.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("v"), "2");

    const std::string whole = dir + "/whole.csv";
    // Every write to /dev/full fails for lack of space, without a disk having to be filled. The
    // CSV named beside it must still be finished.
    const auto full = mqbench(tiny_run({"--json", "/dev/full", "--csv", whole}));
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("seed 1\n"), std::string::npos);
    EXPECT_NE(full.err.find("mqbench: --json: writing \"/dev/full\" failed: No space left on device"), std::string::npos)
        << full.err;
    EXPECT_EQ(read_csv(whole).size(), 1u);
    EXPECT_TRUE(S_ISCHR(mode_of("/dev/full")));
}

// The first `lines` lines of `text`.
std::string head(const std::string& text, std::size_t lines) {
    // Each search starts one past the newline found before, except the first, which starts at 0.
    // For "a", "b", "c" on three lines and lines = 2 the newlines are found at 1 and 3, and the
    // first 4 characters are returned. The text must have at least that many newlines, and lines
    // must be at least 1: past the last newline the result is empty.
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines && end != std::string::npos; ++i) end = text.find('\n', end + (i > 0));
    return text.substr(0, end + 1);
}

// --resume takes the configurations an earlier run of the same command
// measured (here: the first rows of a whole run, as an interrupted run keeps
// them) and measures only the others: the rows taken are those of the file,
// the others follow in the grid's order. Rows of another seed, grid or shard,
// or that are not mqbench's, are refused before anything is measured.
TEST(OutputFiles, ResumeMeasuresOnlyTheMissingConfigurations) {
    // Three sizes in two forms make six configurations, numbered 0 to 5, with one row each.
    const std::vector<std::string> verify = {"verify", "--v", "2,3,4", "--o", "2", "--form", "standard,alternative",
                                             "--reps", "3", "--seed", "5"};
    // Four lines are the header and three verify rows, so three configurations are kept. Seven
    // lines of a sign run are the header and six rows, which are two configurations of three
    // operations.
    for (const auto& [grid, kept_lines] : {std::pair{verify, std::size_t{4}}, std::pair{kSignGrid, std::size_t{7}}}) {
        const std::string dir = make_temp_dir();
        ASSERT_EQ(mqbench(with(grid, {"--csv", dir + "/whole.csv"})).status, 0);
        const std::string whole = read_file(dir + "/whole.csv");
        // A sign configuration with only some of its rows is measured again.
        std::ofstream(dir + "/kept.csv") << head(whole, kept_lines);
        const auto resumed = mqbench(with(grid, {"--csv", dir + "/resumed.csv", "--resume", dir + "/kept.csv"}));
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        const auto all = read_csv(dir + "/whole.csv"), kept = read_csv(dir + "/kept.csv"),
                   again = read_csv(dir + "/resumed.csv");
        ASSERT_EQ(again.size(), all.size());
        // Counted in rows, and turned into configurations for the message: 3 for verify, and 6 / 3
        // = 2 for sign.
        const std::size_t taken = grid[0] == "sign" ? 6 : 3;
        EXPECT_NE(resumed.err.find("mqbench: --resume: " + std::to_string(taken / (grid[0] == "sign" ? 3 : 1)) +
                                   " of "),
                  std::string::npos)
            << resumed.err;
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(identity(again[i]), identity(all[i])) << i;
            // Rows after the kept ones were measured again, so their times are their own and only
            // what identifies them can be compared.
            if (i >= taken) continue;
            for (const char* column : {"median_ticks", "q1_ticks", "q3_ticks", "min_ticks", "engine"})
                EXPECT_EQ(again[i].at(column), kept[i].at(column)) << i << " " << column;
        }
    }

    const std::string dir = make_temp_dir();
    ASSERT_EQ(mqbench(with(verify, {"--csv", dir + "/whole.csv"})).status, 0);
    const std::string whole = read_file(dir + "/whole.csv");
    // The header and the row of configuration 0, as the base for files with a single fault.
    const std::string first = head(whole, 2);
    std::ofstream(dir + "/bad-median.csv") << with_field(first, 0, "median_ticks", "fast");
    // The grid has numbers 0 to 5, so 6 is the first one beyond it.
    std::ofstream(dir + "/beyond.csv") << with_field(first, 0, "config", "6");
    std::ofstream(dir + "/twice.csv") << first << first.substr(first.find('\n') + 1);
    std::ofstream(dir + "/not-csv.csv") << "median\n1\n";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"verify", "--v", "2,3,4", "--o", "2", "--form", "standard,alternative", "--reps", "3", "--seed", "6",
          "--resume", dir + "/whole.csv"},
         "line 2: its seed \"5\" is not this run's \"6\""},
        {{"verify", "--v", "2,3", "--o", "2", "--form", "standard,alternative", "--reps", "3", "--seed", "5",
          "--resume", dir + "/whole.csv"},
         "line 2: its grid"},
        {with(verify, {"--shard", "1/2", "--resume", dir + "/whole.csv"}), "line 2: its shard \"1/1\" is not this run's \"1/2\""},
        {with(verify, {"--resume", dir + "/bad-median.csv"}), "line 2: median_ticks \"fast\" is not a number"},
        {with(verify, {"--resume", dir + "/beyond.csv"}), "line 2: configuration 6 is beyond the grid"},
        {with(verify, {"--resume", dir + "/twice.csv"}), "line 3: configuration 0 appears twice"},
        {with(verify, {"--resume", dir + "/not-csv.csv"}), "line 1: not mqbench's CSV header"},
        {with(verify, {"--resume", dir + "/missing.csv"}), "cannot read"},
    };
    for (const auto& c : refused) {
        const auto result = mqbench(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find("mqbench: --resume: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Nothing on standard output means that no table was begun, so the file was checked before
        // the first measurement.
        EXPECT_EQ(result.out, "");
    }
}

// ./mqkit run starts the program in the folder it was called from: relative
// paths, read or written, mean that folder and not the checkout.
TEST(OutputFiles, MqkitRunKeepsTheCallersFolder) {
    const std::string dir = make_temp_dir();
    // The script's path is a string literal from the build, joined with its neighbours when the
    // test is compiled. Both paths are in single quotes for the shell, and exec makes the
    // program's status that of the shell.
    const std::string in_dir = "cd '" + dir + "' && exec '" MQKIT_SCRIPT "' run mqbench ";
    // Points the script at the build that is being tested.
    const std::vector<std::string> environment = {std::string("MQKIT_BUILD_DIR=") + MQKIT_BUILD};
    const auto wrote = run_program("/bin/sh", "", environment,
                                   {"-c", in_dir + "quad --n 8 --L 2 --reps 2 --seed 1 --csv part.csv"}, 600);
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    // The merge reads a relative path as well as writing one, so both directions are tested.
    const auto merged = run_program("/bin/sh", "", environment, {"-c", in_dir + "merge part.csv --csv merged.csv"}, 600);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"merged.csv", "part.csv"}));
    EXPECT_EQ(read_csv(dir + "/merged.csv").size(), 1u);
    // Looks beside the script too, where the file would be if the script had changed to its own
    // folder first.
    EXPECT_FALSE(fs::exists(fs::path(MQKIT_SCRIPT).parent_path() / "part.csv"));
}

// A plot that cannot be drawn (here: a plot script whose import fails) is
// refused before anything is measured.
TEST(Program, PlotThatCannotBeDrawnIsRefusedFirst) {
    const std::string dir = make_temp_dir(), bin = make_temp_dir();
    // The program looks for its plot script in the folder it lies in, so a copy beside a script
    // that fails replaces only that part and leaves the real build untouched.
    fs::copy_file(MQBENCH, bin + "/mqbench");
    std::ofstream(bin + "/mqbench_plot.py") << "import no_such_module_of_plots\n";
    const auto result = run_program(bin + "/mqbench", "", {},
                                    {"verify", "--v", "2", "--o", "2", "--reps", "2", "--seed", "1", "--plot",
                                     dir + "/p.svg", "--csv", dir + "/r.csv"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("mqbench: --plot: the plot script " + bin + "/mqbench_plot.py failed"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    // The CSV was asked for in the same command and must be absent too, as the plot is tried
    // before anything is written.
    EXPECT_TRUE(fs::is_empty(dir));
}

// key_bytes: the field elements the form stores (what the structure
// generates left out), the same for every engine; work_bytes: the arrays the
// engine holds.
TEST(Program, KeyBytesAreWhatTheFormStores) {
    using mqkit::mq::Form;
    using mqkit::mq::Shape;
    // For UOV(3,2) the standard form stores 2 * (15 + 5) = 40 elements and the alternative form,
    // without the linear part, 30. The region's rows have 5 + 4 + 3 = 12 elements, and the cyclic
    // form stores them once for both polynomials: 30 - 12 = 18. For Rainbow(2,1,2) the runs are 3
    // + 2 = 5 and 5 + 4 + 3 = 12.
    const struct {
        Form form;
        Shape shape;
        std::uint64_t bytes;
    } cases[] = {
        // UOV(3,2): n = 5, 15 quadratic and 5 linear coefficients, a region run of 12.
        {Form::standard, Shape::uov(3, 2), 40},      {Form::alternative, Shape::uov(3, 2), 30},
        {Form::cyclic, Shape::uov(3, 2), 15 + 3},    {Form::geometric, Shape::uov(3, 2), 2 * (1 + 3)},
        // Rainbow(2,1,2): runs of 5 (first layer) and 12 (second).
        {Form::standard, Shape::rainbow(2, 1, 2), 60}, {Form::alternative, Shape::rainbow(2, 1, 2), 45},
        {Form::cyclic, Shape::rainbow(2, 1, 2), 45 - 5 - 12}, {Form::geometric, Shape::rainbow(2, 1, 2), 3 + 10 + 2 * 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored_key_bytes(c.form, c.shape), c.bytes) << name(c.form) << " " << shape_label(c.shape);

    const std::string dir = make_temp_dir();
    const auto result = mqbench({"verify", "--v", "56", "--o", "28", "--engine", "table,auto", "--reps", "2",
                                 "--seed", "1", "--csv", dir + "/k.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::set<std::string>> bytes;  // form -> key_bytes of each engine
    for (const auto& row : read_csv(dir + "/k.csv")) {
        // A set for each form gathers the sizes reported by both engines; one entry left in it
        // means that they agree.
        bytes[row.at("form")].insert(row.at("key_bytes"));
        EXPECT_EQ(row.at("key_bytes"), std::to_string(stored_key_bytes(form_named(row.at("form")), Shape::uov(56, 28))));
        // An engine may hold more than the form stores, for padding or expanded arrays, but never
        // less.
        EXPECT_GE(std::stoll(row.at("work_bytes")), std::stoll(row.at("key_bytes"))) << identity(row);
    }
    ASSERT_EQ(bytes.size(), 4u);
    for (const auto& [form, values] : bytes) EXPECT_EQ(values.size(), 1u) << form;
    // At UOV(56,28) the structured part is large enough for the cyclic key to take less than half
    // of the unstructured one.
    EXPECT_LT(std::stoll(*bytes["cyclic"].begin()), std::stoll(*bytes["alternative"].begin()) / 2);
}

// GF(16): every form on the table core and the best backend, in rows of field
// 16 whose key bytes count two elements a byte (a seed whole).
TEST(Program, Gf16RowsOfEveryForm) {
    const std::string dir = make_temp_dir();
    const auto result = mqbench({"verify", "--field", "16", "--v", "3", "--o", "5", "--form",
                                 "standard,alternative,cyclic,lrs,seeded,cyclic-seeded", "--engine", "table,auto",
                                 "--reps", "3", "--seed", "5", "--csv", dir + "/g.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = read_csv(dir + "/g.csv");
    // Six forms on two engines. In GF(16) all of them exist, the LRS form too, so none is skipped.
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("field"), "16") << identity(row);
        std::string form = row.at("form");
        // The row names the expander, as in seeded-aes128ctr, while the library's form is called
        // seeded; the ending is cut off before the look-up.
        if (const std::size_t dash = form.rfind("-aes128ctr"); dash != std::string::npos) form.erase(dash);
        const auto shape = mqkit::mq::Shape::uov(3, 5);
        EXPECT_EQ(row.at("key_bytes"), std::to_string(stored_key_bytes(Field::gf16, *mqkit::mq::form_named(form), shape)))
            << identity(row);
    }
    // UOV(96,64) has 160 * 161 / 2 = 12880 quadratic coefficients in each of 64 polynomials, which
    // is 824320 elements, or 412160 bytes at two to a byte.
    EXPECT_EQ(stored_key_bytes(Field::gf16, mqkit::mq::Form::alternative, mqkit::mq::Shape::uov(96, 64)), 412160u);
    // The 16 bytes are the seed, which is not halved. The oil block has 64 * 65 / 2 = 2080
    // monomials in 64 polynomials, 133120 elements, and so 66560 bytes.
    EXPECT_EQ(stored_key_bytes(Field::gf16, mqkit::mq::Form::seeded, mqkit::mq::Shape::uov(96, 64)), 16u + 66560u);
}

// A shard with nothing of the grid still prints its subcommand's table.
TEST(Program, EmptyShardPrintsItsOwnHeader) {
    // The grid is one configuration, which belongs to shard 1, so shard 2 of 2 has nothing to
    // measure. That is a success with an empty table and not an error.
    const auto result = mqbench({"quad", "--n", "8", "--L", "2", "--reps", "2", "--seed", "1", "--shard", "2/2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("engine", 0), 0u) << result.out;
}

TEST(Program, VersionEverywhereAndHelpWords) {
    const auto top = mqbench({"--version"});
    ASSERT_EQ(top.status, 0);
    // A version asked of a subcommand must be the same text as the one of the program itself,
    // which is compared in the loop.
    EXPECT_EQ(top.out.rfind("mqbench, ", 0), 0u);
    for (const char* sub : {"verify", "quad", "sign", "eval", "merge"}) {
        const auto result = mqbench({sub, "--version"});
        EXPECT_EQ(result.status, 0) << sub << result.err;
        EXPECT_EQ(result.out, top.out) << sub;
    }
    EXPECT_NE(mqbench({"--help"}).out.find("--version"), std::string::npos);
    const auto quad = mqbench({"quad", "--help"});
    // The help for --seed is worded for each subcommand: quad draws no signatures and must not
    // speak of them.
    EXPECT_EQ(quad.out.find("signatures"), std::string::npos) << quad.out;
    EXPECT_NE(quad.out.find("seed of the cipher's systems, keys and IVs"), std::string::npos) << quad.out;
}

TEST(Program, PlotOfAWrittenCsv) {
    if (std::system("/usr/bin/python3 -c 'import matplotlib' 2>/dev/null") != 0) GTEST_SKIP() << "no matplotlib";
    const std::string dir = make_temp_dir();
    // No --csv is given, so the plot has to be drawn from rows that the program keeps for itself.
    const auto result = mqbench({"verify", "--v", "2,3", "--o", "2", "--reps", "2", "--seed", "1", "--plot",
                                 dir + "/p.svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file(dir + "/p.svg").find("<svg"), std::string::npos);
    // The plot is the only file left, so whatever was handed to the plot script has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------
// eval

template <class F>
int plain_value(const std::vector<int>& row, const std::vector<int>& s) {
    // The evaluation straight from the definition, kept free of the library's verifiers so that it
    // can judge them. A row holds the quadratic coefficients first and the linear ones after them.
    const int n = static_cast<int>(s.size());
    int h = 0;
    // j starts at i, because the row has one coefficient for each unordered pair, squares
    // included. For two variables these are s0 s0, s0 s1 and s1 s1.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            h = F::add(h, F::mul(row[static_cast<std::size_t>(mqkit::monomial_index(i, j, n))], F::mul(s[i], s[j])));
    // The linear coefficient of s[i] lies i places after the last quadratic one. No constant is
    // added.
    for (int i = 0; i < n; ++i) h = F::add(h, F::mul(row[static_cast<std::size_t>(mqkit::quadratic_monomials(n) + i)], s[i]));
    return h;
}

std::vector<int> from_hex(const std::string& text) {
    // Two hexadecimal digits make one value: "0aff" gives 10 and 255.
    std::vector<int> values;
    for (std::size_t i = 0; i + 1 < text.size() + 1 && i < text.size(); i += 2)
        values.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return values;
}

std::string to_hex(const std::vector<int>& values) {
    std::string text;
    // Two digits and the terminating null. Values must stay within 0 to 255, since snprintf would
    // cut a longer text to its first two digits.
    char pair[3];
    for (const int x : values) {
        std::snprintf(pair, sizeof pair, "%02x", x);
        text += pair;
    }
    return text;
}

// The lines the key form table's verifier gives for the same seed, drawn as
// the benchmark does: the key, then the signatures.
template <class F>
std::vector<std::string> core_lines(const std::string& form_name, const mqkit::mq::Shape& p, unsigned seed,
                                    int points) {
    const mqkit::mq::KeyForm& form = mqkit::mq::key_form<F>(form_named(form_name));
    // From here on the order of calls is the result: the seed is set, the key is drawn, then the
    // points. Another draw in between would shift all later values away from those of the program.
    std::srand(seed);
    mqkit::mq::Key key;
    key.allocate(form.layout, p);
    form.generate(key.arrays(), p);
    std::vector<std::vector<int>> signatures(static_cast<std::size_t>(points), std::vector<int>(p.n));
    // All the points are drawn before the first is verified, one whole signature after the other.
    for (auto& s : signatures)
        for (int& x : s) x = F::random();
    // One workspace serves all the points, as its size depends on the form and the shape and not
    // on the signature.
    mqkit::mq::Workspace work(form, p);
    std::vector<std::string> lines;
    for (const auto& s : signatures) {
        std::vector<int> hash(static_cast<std::size_t>(p.m));
        form.verify(key.arrays(), p, s.data(), hash.data(), work.data());
        // The same layout as a line printed by eval: the signature in hexadecimal, a space, and
        // the hash.
        lines.push_back(to_hex(s) + " " + to_hex(hash));
    }
    return lines;
}

template <class F>
void check_eval(const std::string& form, bool rainbow, int a, int b, int c, unsigned seed) {
    // The sizes are v and o for UOV, where c is not used, and v1, o1 and o2 for Rainbow. They are
    // repeated in where, because many combinations pass through the same lines.
    const std::string dir = make_temp_dir();
    const std::string where = "GF(" + std::to_string(F::order) + ") " + form + (rainbow ? " rainbow " : " uov ") +
                              std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + " seed " +
                              std::to_string(seed);
    std::vector<std::string> arguments = {"eval", "--field", std::to_string(F::order), "--form", form,
                                          "--seed", std::to_string(seed), "--points", "6", "--key-out",
                                          dir + "/key.txt"};
    const std::vector<std::string> sizes =
        rainbow ? std::vector<std::string>{"--scheme", "rainbow", "--v1", std::to_string(a), "--o1", std::to_string(b),
                                           "--o2", std::to_string(c)}
                : std::vector<std::string>{"--v", std::to_string(a), "--o", std::to_string(b)};
    arguments.insert(arguments.end(), sizes.begin(), sizes.end());
    const auto result = mqbench(arguments);
    ASSERT_EQ(result.status, 0) << where << ": " << result.err;
    std::vector<std::string> lines;
    std::istringstream text(result.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);

    const mqkit::mq::Shape p = rainbow ? mqkit::mq::Shape::rainbow(a, b, c) : mqkit::mq::Shape::uov(a, b);
    // First comparison: the program's lines against the library's table verifier for the same
    // seed.
    EXPECT_EQ(lines, core_lines<F>(form, p, seed, 6)) << where;

    // The key file: m lines of D values; its plain evaluation gives each line's hash.
    std::vector<std::vector<int>> rows;
    std::istringstream key(read_file(dir + "/key.txt"));
    for (std::string line; std::getline(key, line);) {
        // Two blanks in a row would still be read as numbers, so the single separator is checked
        // on the text itself.
        ASSERT_EQ(line.find("  "), std::string::npos) << where;
        std::istringstream values(line);
        rows.emplace_back();
        for (int x; values >> x;) {
            // Reading ends at the first thing that is no number, and a value outside the field
            // would be a wrong key even if the sums came out.
            ASSERT_TRUE(x >= 0 && x < F::order) << where;
            rows.back().push_back(x);
        }
        // D is the number of values in a row. A short line would otherwise make plain_value read
        // past its end.
        ASSERT_EQ(static_cast<int>(rows.back().size()), p.D) << where;
    }
    ASSERT_EQ(static_cast<int>(rows.size()), p.m) << where;
    // Second comparison, which does not depend on the first: each hash is computed again from the
    // key file alone, so an error common to the program and the table verifier would still be
    // found.
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        const std::vector<int> s = from_hex(line.substr(0, space)), hash = from_hex(line.substr(space + 1));
        ASSERT_EQ(static_cast<int>(s.size()), p.n) << where;
        for (int k = 0; k < p.m; ++k)
            EXPECT_EQ(plain_value<F>(rows[static_cast<std::size_t>(k)], s), hash[static_cast<std::size_t>(k)])
                << where << " polynomial " << k;
    }
}

TEST(Eval, LinesEqualTheCoreAndThePlainEvaluationOfTheKeyFile) {
    // lrs reaches Form::geometric through the last line of form_named. It is left out for GF(31),
    // a field in which that form does not exist.
    for (const char* form : {"standard", "alternative", "cyclic", "lrs"}) {
        check_eval<mqkit::Gf256>(form, false, 5, 4, 0, 17);
        check_eval<mqkit::Gf256>(form, true, 3, 2, 3, 18);
        check_eval<mqkit::Gf16>(form, false, 3, 5, 0, 21);  // odd m and n: a zero nibble pads
        check_eval<mqkit::Gf16>(form, true, 2, 1, 2, 22);
        if (std::string(form) != "lrs") {
            check_eval<mqkit::Gf31>(form, false, 4, 3, 0, 19);
            check_eval<mqkit::Gf31>(form, true, 2, 2, 2, 20);
        }
    }
}

TEST(Eval, EnginesOnTheSameSeedPrintTheSameLines) {
    const std::vector<std::string> base = {"eval", "--v", "6", "--o", "3", "--form", "cyclic", "--seed", "9",
                                           "--points", "3"};
    // The command differs in the engine alone; form, sizes, seed and number of points stay the
    // same.
    auto with_engine = [&](const std::string& engine) {
        std::vector<std::string> arguments = base;
        arguments.push_back("--engine");
        arguments.push_back(engine);
        return mqbench(arguments);
    };
    const auto table = with_engine("table");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3);
    // The text is compared as a whole, since a line holds the drawn signature and its hash and
    // neither may depend on the engine.
    EXPECT_EQ(with_engine("auto").out, table.out);
}

// Every engine this processor runs gives the table core's lines for every
// form and field (in-process: the same function `eval` prints).
TEST(Eval, EveryEngineAgreesWithTheTable) {
    for (const std::string& engine : verify_engines()) {
        // An empty text from verify_engine_problem means that the engine runs here. The table is
        // skipped because it is the reference.
        if (engine == "table" || !verify_engine_problem(engine).empty()) continue;
        for (const Field field : {Field::gf256, Field::gf31}) {
            for (const mqkit::mq::Form form : {mqkit::mq::Form::standard, mqkit::mq::Form::alternative,
                                               mqkit::mq::Form::cyclic, mqkit::mq::Form::geometric}) {
                // The LRS form does not exist in GF(31).
                if (field == Field::gf31 && form == mqkit::mq::Form::geometric) continue;
                for (const auto& shape : {mqkit::mq::Shape::uov(21, 17), mqkit::mq::Shape::rainbow(7, 5, 6)}) {
                    // The seed varies with the shape: 23 + 38 = 61 for UOV(21,17) and 23 + 18 = 41
                    // for Rainbow(7,5,6). It is part of the failure message so that a case can be
                    // repeated.
                    const unsigned seed = 23 + static_cast<unsigned>(shape.n);
                    // A default VerifyEngine is the table core. The two zeros are the number and
                    // the group in a grid, which mean nothing for a single configuration.
                    const VerifyConfig table{field, shape, form, VerifyEngine{}, 0, 0};
                    const VerifyConfig other{field, shape, form, verify_engine_named(engine), 0, 0};
                    EXPECT_EQ(evaluate_points(other, seed, 5, false).lines, evaluate_points(table, seed, 5, false).lines)
                        << engine << " GF(" << order(field) << ") " << shape_label(shape) << " " << name(form)
                        << " seed " << seed;
                }
            }
        }
    }
}

// The seeded forms on every engine give the table core's lines (the matrix
// verifier of the expanded key), for both expanders, and the two expanders
// give different keys.
TEST(Eval, SeededFormsAgreeWithTheTable) {
    using mqkit::mq::Expander;
    for (const std::string& engine : verify_engines()) {
        if (engine == "table" || !verify_engine_problem(engine).empty()) continue;
        for (const Field field : {Field::gf256, Field::gf31})
            for (const mqkit::mq::Form form : {mqkit::mq::Form::seeded, mqkit::mq::Form::cyclic_seeded})
                for (const auto& shape : {mqkit::mq::Shape::uov(1, 1), mqkit::mq::Shape::uov(21, 17),
                                          mqkit::mq::Shape::rainbow(1, 1, 1), mqkit::mq::Shape::rainbow(7, 5, 6)}) {
                    const unsigned seed = 29 + static_cast<unsigned>(shape.n);
                    // Keeps the table's lines for each expander, so that after the inner loop the
                    // two keys can be compared with each other.
                    std::vector<std::vector<std::string>> by_expander;
                    for (const Expander e : {Expander::aes128ctr, Expander::shake256}) {
                        const VerifyConfig table{field, shape, form, VerifyEngine{}, 0, 0, e};
                        const VerifyConfig other{field, shape, form, verify_engine_named(engine), 0, 0, e};
                        by_expander.push_back(evaluate_points(table, seed, 4, false).lines);
                        // The reference is the list just stored, so each engine is compared with
                        // the table under the same expander.
                        EXPECT_EQ(evaluate_points(other, seed, 4, false).lines, by_expander.back())
                            << engine << " GF(" << order(field) << ") " << shape_label(shape) << " "
                            << form_label(form, e);
                    }
                    // Leaves out UOV(1,1) and Rainbow(1,1,1), whose keys have so few coefficients
                    // that two expanders could give equal lines by chance.
                    if (shape.n > 3) {
                        EXPECT_NE(by_expander[0], by_expander[1]) << shape_label(shape);
                    }
                }
    }
}

// verify --form takes the seeded forms (eval's --form does not), one
// configuration per expander, named with it; the options keep their words.
TEST(Grid, SeededFormsOncePerExpander) {
    using mqkit::mq::Expander;
    using mqkit::mq::Form;
    EXPECT_EQ(parse_verify_forms("--form", "cyclic-seeded,alternative,seeded"),
              (std::vector<Form>{Form::cyclic_seeded, Form::alternative, Form::seeded}));
    // The general reader of forms does not know the seeded words; parse_verify_forms adds them to
    // its choices.
    EXPECT_THROW(parse_names<Form>("--form", "seeded"), UsageError);
    try {
        parse_verify_forms("--form", "seeded-aes128ctr");
        ADD_FAILURE() << "a form with its expander was accepted as a form";
    } catch (const UsageError& e) {
        // The name shown in a result, with the expander in it, is not a word for --form: the
        // expander is an option of its own here, unlike in --structure.
        EXPECT_EQ(std::string(e.what()), "--form: \"seeded-aes128ctr\" is not one of "
                                         "standard,alternative,cyclic,lrs-geometric,lrs,seeded,cyclic-seeded");
    }
    EXPECT_EQ(join_names(parse_names<Expander>("--expander", "shake256,aes128ctr")), "shake256,aes128ctr");

    // At v = 0 only the alternative form can be built. At v = 2 it comes once, and each of the two
    // seeded forms comes twice, in the order in which the expanders are given, so shake256 stands
    // first.
    VerifyOptions options;
    options.fields = {Field::gf31};
    options.sizes.v = {0, 2};
    options.sizes.o = {3};
    options.forms = {Form::alternative, Form::seeded, Form::cyclic_seeded};
    options.expanders = {Expander::shake256, Expander::aes128ctr};
    const VerifyGrid grid = verify_grid(options, Shard{});
    std::vector<std::string> labels;
    for (const VerifyConfig& c : grid.configs) labels.push_back(shape_label(c.shape) + " " + form_label(c.form, c.expander));
    EXPECT_EQ(labels, (std::vector<std::string>{"UOV(0,3) alternative", "UOV(2,3) alternative",
                                                "UOV(2,3) seeded-shake256", "UOV(2,3) seeded-aes128ctr",
                                                "UOV(2,3) cyclic-seeded-shake256", "UOV(2,3) cyclic-seeded-aes128ctr"}));
    // Two seeded forms by two expanders at v = 0, each with its own line that names the expander.
    ASSERT_EQ(grid.skipped.size(), 4u);
    EXPECT_EQ(grid.skipped[0], "skipped GF(31) UOV(0,3) seeded-shake256 table: the seeded form needs at least 1 "
                               "vinegar variable and 1 polynomial per layer");
}

// A seeded row stores the seed and the oil block; on a vector backend it has
// both costs and its set-up, which the table core's row leaves empty.
TEST(Program, SeededRowsHaveBothCostsAndTheSetUp) {
    const std::string dir = make_temp_dir();
    const std::string csv = dir + "/s.csv", json = dir + "/s.json";
    const auto result = mqbench({"verify", "--form", "alternative,seeded,cyclic-seeded", "--expander",
                                 "aes128ctr,shake256", "--v", "5", "--o", "3", "--engine", "table,portable", "--reps",
                                 "5", "--seed", "3", "--csv", csv, "--json", json});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto rows = read_csv(csv);
    // The alternative form once and two seeded forms with two expanders each make five, on two
    // engines ten.
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& row : rows) {
        const std::string where = identity(row);
        // The expected columns depend on these two facts alone: whether the key is expanded from a
        // seed, and whether a vector backend ran rather than the table core.
        const bool seeded = row.at("form") != "alternative";
        const bool engine = row.at("engine") == "portable";
        // n = 8: the oil block is 6 monomials by 3 polynomials.
        EXPECT_EQ(row.at("key_bytes"), seeded ? "34" : std::to_string(36 * 3)) << where;
        EXPECT_EQ(row.at("representation"), engine ? "plain" : "") << where;
        // The second cost, with the expansion counted in, exists only where both hold. The
        // comparison is between two truth values, so a column filled where it should be empty
        // fails as well.
        EXPECT_EQ(row.at("expanding_median_ticks").empty(), !(seeded && engine)) << where;
        EXPECT_EQ(row.at("setup_ticks").empty(), !(seeded && engine)) << where;
        // Expanded once into the matrix form's block: its 36 monomials, stride 4.
        EXPECT_EQ(row.at("setup_bytes"), seeded && engine ? "144" : "") << where;
    }
    EXPECT_NE(result.out.find("seeded-shake256"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("set-up bytes"), std::string::npos) << result.out;
    // The JSON has the column under the same name as the CSV.
    EXPECT_NE(read_file(json).find("\"expanding_median_ticks\""), std::string::npos);
}

// ---------------------------------------------------------------------------
// The standard UOV's variants: sign --variant, verify --variant

// A toolkit key of UOV(4,2) and two variants of OV-Ip, named in any case.
const std::vector<std::string> kVariantSign = {"sign", "--v", "4", "--o", "2", "--structure", "plain",
                                               "--variant", "ov-ip,OV-IP-PKC-SKC", "--reps", "3",
                                               "--keygen-reps", "2", "--seed", "7"};

TEST(Variants, SignRowsAndColumns) {
    // The variant names are given in lower and upper case and must come out as the standard writes
    // them.
    const std::string dir = make_temp_dir();
    const auto result = mqbench(with(kVariantSign, {"--csv", dir + "/s.csv", "--json", dir + "/s.json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto rows = read_csv(dir + "/s.csv");
    // Two names are needed because key generation and signing run on the signer's kernels, while a
    // standard key is verified on the engine's best backend, and these need not be called the
    // same.
    const std::string kernels = mqkit::sign::ct::kernels_name();
    const std::string backend(mqkit::engine::best_backend().name());
    const struct {
        const char* operation;
        const char* form;
        const char* variant;
        std::string engine;
        int config;
    } expected[] = {
        {"keygen", "plain", "", kernels, 0},
        {"sign", "plain", "", kernels, 0},
        {"verify", "plain", "", kernels, 0},  // the toolkit's keys verify on the backend of the kernels' name
        {"keygen", "classic", "OV-Ip", kernels, 1},
        {"sign", "classic", "OV-Ip", kernels, 1},
        {"verify", "classic", "OV-Ip", backend, 1},
        {"keygen", "pkc-skc", "OV-Ip-pkc-skc", kernels, 2},
        {"sign", "pkc-skc", "OV-Ip-pkc-skc", kernels, 2},
        {"verify", "pkc-skc", "OV-Ip-pkc-skc", backend, 2},
        {"verify-expanding", "pkc-skc", "OV-Ip-pkc-skc", kernels, 2},
    };
    // Three rows for the toolkit's key, three for the classic variant and four for pkc-skc, whose
    // key can also be verified with its expansion counted in.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& e = expected[i];
        const std::string where = identity(row) + row.at("variant");
        // Number 0 is the toolkit's own UOV(4,2); the others are the standard's, with the sizes 68
        // and 44 of their set.
        const bool standard = e.config > 0;
        EXPECT_EQ(row.at("command") + " " + row.at("operation") + " " + row.at("form") + " " + row.at("variant"),
                  std::string("sign ") + e.operation + " " + e.form + " " + e.variant)
            << where;
        // The engine of the toolkit's verify row is left to
        // SignRowsNameTheKernelsAndTheBackendThatRan.
        if (e.config > 0 || std::string(e.operation) != "verify") {
            EXPECT_EQ(row.at("engine"), e.engine) << where;
        }
        EXPECT_EQ(row.at("config") + "/" + row.at("configs"), std::to_string(e.config) + "/3") << where;
        EXPECT_EQ(row.at("field") + " " + row.at("scheme"), "256 uov") << where;
        EXPECT_EQ(row.at("v") + "," + row.at("o") + "|" + row.at("v1") + row.at("o1") + row.at("o2") + "|" +
                      row.at("n") + "," + row.at("m") + "|" + row.at("L"),
                  standard ? "68,44||112,44|" : "4,2||6,2|")
            << where;
        // Rows 0, 3 and 6 are key generation with 2 repetitions. Row 9 is a multiple of 3 as well
        // but is verify-expanding, so the condition stops before it.
        EXPECT_EQ(row.at("reps") + "," + row.at("warmup"), std::string(i % 3 == 0 && i < 7 ? "2" : "3") + ",0")
            << where;
        // 112 variables have 112 * 113 / 2 = 6328 quadratic coefficients, and 44 polynomials make
        // 278432 bytes. A compressed key is a seed of 16 bytes and 44 * 990 = 43560 for the oil
        // block. The toolkit's key has 2 * 28 = 56.
        EXPECT_EQ(row.at("key_bytes"), standard ? (e.config == 1 ? "278432" : "43576") : "56") << where;
        EXPECT_EQ(row.at("field_ops") + row.at("ticks_per_op") + row.at("ticks_per_bit") +
                      row.at("speedup_vs_alternative") + row.at("work_bytes") + row.at("representation") +
                      row.at("expanding_median_ticks") + row.at("setup_ticks") + row.at("setup_bytes"),
                  "")
            << where;
        EXPECT_LE(std::stod(row.at("min_ticks")), std::stod(row.at("q1_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("q1_ticks")), std::stod(row.at("median_ticks"))) << where;
        EXPECT_LE(std::stod(row.at("median_ticks")), std::stod(row.at("q3_ticks"))) << where;
        EXPECT_GT(std::stod(row.at("min_ticks")), 0) << where;
        EXPECT_EQ(row.at("seed") + " " + row.at("shard"), "7 1/1");
        EXPECT_EQ(row.at("grid"), "sign scheme=uov structure=plain v=4 o=2 v1= o1= o2= variant=OV-Ip,OV-Ip-pkc-skc "
                                  "reps=3 warmup=0 keygen_reps=2");
    }
    // The table names the variant where the toolkit's keys name their structure.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + 10 + 3) << result.out;
    EXPECT_NE(result.out.find("\nUOV(68,44)  OV-Ip-pkc-skc  verify-expanding  "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nstandard UOV variants: signing and verification of a 32-byte message"),
              std::string::npos)
        << result.out;
    // JSON: the key only where a row has a variant.
    const nlohmann::json document = nlohmann::json::parse(read_file(dir + "/s.json"));
    ASSERT_EQ(document["rows"].size(), 10u);
    // The member is absent, and not null, in a row of the toolkit's own key.
    EXPECT_FALSE(document["rows"][0].contains("variant"));
    EXPECT_EQ(document["rows"][3]["variant"], "OV-Ip");
    EXPECT_EQ(document["rows"][9]["operation"], "verify-expanding");
    EXPECT_EQ(document["rows"][9]["form"], "pkc-skc");

    // Variants alone: their rows only, and a grid's text without the toolkit's options.
    const auto alone = mqbench({"sign", "--variant", "OV-Ip-pkc", "--reps", "2", "--keygen-reps", "1", "--seed", "7",
                                "--csv", dir + "/alone.csv"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const auto pkc = read_csv(dir + "/alone.csv");
    // One variant with a compressed key gives four rows, the last of them verify-expanding.
    ASSERT_EQ(pkc.size(), 4u);
    for (const auto& row : pkc) {
        EXPECT_EQ(row.at("variant") + " " + row.at("form"), "OV-Ip-pkc pkc");
        EXPECT_EQ(row.at("grid"), "sign variant=OV-Ip-pkc reps=2 warmup=0 keygen_reps=1");
    }
    EXPECT_EQ(pkc[3].at("operation"), "verify-expanding");
}

TEST(Variants, VerifyPutsTheStandardsKeysBesideTheForms) {
    // No --v or --o is given: the variants bring their sizes and their field, and the forms of
    // --form are measured at the same ones.
    const std::string dir = make_temp_dir();
    const std::string backend(mqkit::engine::best_backend().name());
    const auto result = mqbench({"verify", "--variant", "OV-Ip,ov-ip-pkc", "--form", "alternative,cyclic,seeded",
                                 "--reps", "3", "--seed", "7", "--csv", dir + "/v.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto rows = read_csv(dir + "/v.csv");
    // In the cyclic key the oil block of 43560 elements is stored whole and the region's run once:
    // 68 rows of 112 down to 45 elements are 5338, together 48898. The other sizes are those of a
    // full key and of a seed with the oil block.
    const struct {
        const char* form;
        const char* variant;
        const char* key_bytes;
    } expected[] = {
        {"alternative", "", "278432"},  {"cyclic", "", "48898"},       {"seeded-aes128ctr", "", "43576"},
        {"classic", "OV-Ip", "278432"}, {"pkc", "OV-Ip-pkc", "43576"},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& e = expected[i];
        const std::string where = identity(row) + row.at("variant");
        EXPECT_EQ(row.at("form") + " " + row.at("variant"), std::string(e.form) + " " + e.variant) << where;
        EXPECT_EQ(row.at("command") + row.at("operation") + " " + row.at("field") + " " + row.at("scheme") + " " +
                      row.at("engine") + " " + row.at("v") + "," + row.at("o") + " " + row.at("n") + "," + row.at("m"),
                  "verify 256 uov " + backend + " 68,44 112,44")
            << where;
        EXPECT_EQ(row.at("key_bytes"), e.key_bytes) << where;
        EXPECT_EQ(row.at("config") + "/" + row.at("configs"), std::to_string(i) + "/5") << where;
        EXPECT_FALSE(row.at("speedup_vs_alternative").empty()) << where;  // one group: the alternative form's
        // Rows 3 and 4 are the standard's keys. Rows 2 and 4 start from a seed, one as a form of
        // the toolkit and one as a pkc variant, and so have the columns for expanding.
        const bool standard = i >= 3, seeded = i == 2 || i == 4;
        EXPECT_EQ(row.at("field_ops").empty(), standard) << where;
        EXPECT_EQ(row.at("expanding_median_ticks").empty(), !seeded) << where;
        EXPECT_EQ(row.at("setup_ticks").empty(), !seeded) << where;
        // The expanded key takes the space of the full one.
        EXPECT_EQ(row.at("setup_bytes"), seeded ? "278432" : "") << where;
        EXPECT_EQ(row.at("grid"), "verify form=alternative,cyclic,seeded expander=aes128ctr variant=OV-Ip,OV-Ip-pkc "
                                  "engine=" + backend + " reps=3 warmup=0");
    }
    EXPECT_NE(result.out.find("\nGF(256)  UOV(68,44)  OV-Ip-pkc  "), std::string::npos) << result.out;

    // Another engine measures the forms; the standard's keys verify on the best backend only.
    const auto table = mqbench({"verify", "--variant", "OV-Ip", "--form", "cyclic", "--engine", "table", "--reps",
                                "2", "--seed", "7", "--csv", dir + "/t.csv"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "mqbench: skipped GF(256) UOV(68,44) OV-Ip table: the standard's keys verify on the "
                         "engine's best backend, " + backend + "\n");
    // The skipped variant leaves only the row of the cyclic form, and the run still succeeds.
    EXPECT_EQ(read_csv(dir + "/t.csv").size(), 1u);

    // OV-Is over GF(16): its key two elements a byte, as the forms' of that field.
    const auto gf16 = mqbench({"verify", "--variant", "OV-Is-pkc", "--form", "alternative", "--reps", "2", "--seed",
                               "7", "--csv", dir + "/s.csv"});
    ASSERT_EQ(gf16.status, 0) << gf16.err;
    const auto small = read_csv(dir + "/s.csv");
    ASSERT_EQ(small.size(), 2u);
    for (const auto& row : small) {
        EXPECT_EQ(row.at("field") + " " + row.at("v") + "," + row.at("o"), "16 96,64") << identity(row);
        EXPECT_EQ(row.at("speedup_vs_alternative").empty(), false) << identity(row);
    }
    // In the order of the rows: the full key at two elements a byte, the variant's 16 + 66560
    // bytes, and the size it expands to, which is that of the full key again.
    EXPECT_EQ(small[0].at("key_bytes") + " " + small[1].at("key_bytes") + " " + small[1].at("setup_bytes"),
              "412160 66576 412160");
    EXPECT_EQ(small[1].at("variant") + " " + small[1].at("form"), "OV-Is-pkc pkc");
}

// Shards of a classic and a pkc variant merge (three rows and four); a
// configuration without its verify-expanding row is missing, and a resumed run
// measures it again.
TEST(Variants, ShardsMergeAndResume) {
    const std::vector<std::string> grid = {"sign", "--variant", "OV-Is,OV-Ip-pkc", "--reps", "2", "--keygen-reps",
                                           "1", "--seed", "9"};
    // Two variants are two groups, so each shard of two has one of them whole.
    const std::string dir = make_temp_dir();
    ASSERT_EQ(mqbench(with(grid, {"--csv", dir + "/whole.csv"})).status, 0);
    for (const char* i : {"1", "2"}) {
        const auto result = mqbench(with(grid, {"--shard", std::string(i) + "/2", "--csv", dir + "/" + i + ".csv"}));
        ASSERT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(read_csv(dir + "/1.csv").size(), 3u);
    EXPECT_EQ(read_csv(dir + "/2.csv").size(), 4u);
    // GF(16) keys too are made and signed on the signer's kernel set.
    for (const auto& row : read_csv(dir + "/1.csv")) {
        // The verify row runs on a backend of the engine, which may have another name, so it is
        // not compared with the kernels.
        if (row.at("operation") != "verify") {
            EXPECT_EQ(row.at("engine"), mqkit::sign::ct::kernels_name()) << identity(row);
        }
    }
    const auto merged = mqbench({"merge", dir + "/2.csv", dir + "/1.csv", "--csv", dir + "/merged.csv"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, "mqbench: merged 2 configurations from 2 files into " + dir + "/merged.csv\n");
    std::vector<std::string> whole, joined;
    // identity() does not include the variant, so it is added here; without it a row under the
    // wrong variant could pass where the other columns agree.
    for (const auto& row : read_csv(dir + "/whole.csv")) whole.push_back(identity(row) + row.at("variant"));
    for (const auto& row : read_csv(dir + "/merged.csv")) joined.push_back(identity(row) + row.at("variant"));
    EXPECT_EQ(joined, whole);

    const std::string second = read_file(dir + "/2.csv");
    // Four lines are the header and three rows of the four that OV-Ip-pkc has, so verify-expanding
    // is cut off.
    std::ofstream(dir + "/cut.csv") << head(second, 4);
    const auto cut = mqbench({"merge", dir + "/1.csv", dir + "/cut.csv", "--csv", dir + "/bad.csv"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("1 of 2 configurations are missing (numbers 1)"), std::string::npos) << cut.err;
    // Row 3 is verify-expanding. Under the classic OV-Ip, or under the command verify, there is no
    // such operation. The second case shows that a file must have the exact spelling, although the
    // option takes a name in any case.
    const struct {
        std::size_t row;
        const char* column;
        const char* value;
        const char* message;
    } bad[] = {
        {0, "variant", "OV-Iq", "2.csv line 2: variant \"OV-Iq\" is not one of sign's"},
        {0, "variant", "ov-ip-pkc", "variant \"ov-ip-pkc\" is not one of sign's"},
        {3, "variant", "OV-Ip", "operation \"verify-expanding\" does not belong to sign"},
        {3, "command", "verify", "operation \"verify-expanding\" does not belong to verify"},
    };
    for (const auto& c : bad) {
        std::ofstream(dir + "/bad-2.csv", std::ios::trunc) << with_field(second, c.row, c.column, c.value);
        const auto result = mqbench({"merge", dir + "/1.csv", dir + "/bad-2.csv", "--csv", dir + "/bad.csv"});
        EXPECT_EQ(result.status, 1) << c.value;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.value << ": " << result.err;
    }
    // Neither the cut part nor a changed one led to an output file.
    EXPECT_FALSE(fs::exists(dir + "/bad.csv"));

    // OV-Is whole, OV-Ip-pkc without its last row: only OV-Ip-pkc is measured again.
    std::ofstream(dir + "/kept.csv") << head(read_file(dir + "/whole.csv"), 7);
    const auto resumed = mqbench(with(grid, {"--csv", dir + "/resumed.csv", "--resume", dir + "/kept.csv"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("mqbench: --resume: 1 of 2 configurations from"), std::string::npos) << resumed.err;
    // Three rows taken from the file for OV-Is and four measured again for OV-Ip-pkc.
    EXPECT_EQ(read_csv(dir + "/resumed.csv").size(), 7u);
}

TEST(Variants, Refusals) {
    // Written out in full, so a variant that is added, removed or moved shows up as a changed
    // message.
    const std::string names = "OV-Is,OV-Is-pkc,OV-Is-pkc-skc,OV-Ip,OV-Ip-pkc,OV-Ip-pkc-skc,OV-III,OV-III-pkc,"
                              "OV-III-pkc-skc,OV-V,OV-V-pkc,OV-V-pkc-skc,OV-Ip-r3,OV-Ip-r3-pkc,OV-Ip-r3-pkc-skc,"
                              "OV-III-r3,OV-III-r3-pkc,OV-III-r3-pkc-skc,OV-V-r3,OV-V-r3-pkc,OV-V-r3-pkc-skc";
    // An option about sizes, structure or scheme would have no effect when only variants are asked
    // for, so it is refused instead of being ignored.
    const std::string sizes = ": acts on the sizes of --v/--o, --v1/--o1/--o2 and --param, and none is given "
                              "(each --variant is measured at its own set's sizes and field)\n";
    // Names are compared without regard to case, so ov-ip and OV-IP are one name given twice.
    // OV-Ip-classic is read as OV-Ip, and the refusal then uses the name of the variant, not the
    // word typed.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"sign", "--variant", "OV-Iq"}, "mqbench: --variant: \"OV-Iq\" is not one of " + names + "\n"},
        {{"verify", "--variant", "OV-Ip,uov-Ip"},
         "mqbench: --variant: \"OV-Ip,uov-Ip\" names \"uov-Ip\", which is not one of " + names + "\n"},
        {{"sign", "--variant", ""}, "mqbench: --variant: \"\" is not one of " + names + "\n"},
        {{"sign", "--variant", "ov-ip,OV-IP"}, "mqbench: --variant: \"ov-ip,OV-IP\" names \"OV-IP\" twice\n"},
        {{"verify", "--variant", "OV-Ip,OV-Ip-classic"},
         "mqbench: --variant: \"OV-Ip,OV-Ip-classic\" names OV-Ip twice\n"},
        {{"sign", "--variant", "OV-Ip", "--structure", "cyclic"}, "mqbench: --structure" + sizes},
        {{"sign", "--variant", "OV-Ip", "--field", "16"}, "mqbench: --field" + sizes},
        {{"verify", "--variant", "OV-Ip", "--scheme", "rainbow"}, "mqbench: --scheme" + sizes},
    };
    for (const auto& c : cases) {
        const auto result = mqbench(c.arguments);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
}

// ---------------------------------------------------------------------------
// Refusals: status 2, a message naming the option, no file left.

TEST(Refusals, EachBadCommandLine) {
    // One folder serves all the cases, which is possible because none of them may leave anything
    // in it.
    const std::string dir = make_temp_dir();
    const std::string out = dir + "/out.csv";
    // The counts in the messages are products: 30000 * 30000 sizes by 4 forms are 3600000000, 1000
    // * 1000 UOV sizes and one Rainbow size by 4 forms are 4000004, and 10^12 sizes by 3
    // structures are 3000000000000. With 40000 and 40000 the row length passes an int; with 20000
    // and 20000 it is 800 million and fits, so the memory budget has to refuse it.
    const struct {
        std::vector<std::string> arguments;
        std::string names;
    } cases[] = {
        {{}, "subcommand"},
        {{"bogus"}, "bogus"},
        {{"--bogus"}, "mqbench: unknown option --bogus; a subcommand (verify, quad, sign, eval or merge) comes first"},
        {{"verify", "--v", "2", "--v", "3", "--o", "2"}, "mqbench: --v is given 2 times, but is taken once"},
        {{"verify", "--v", "2", "--o", "2", "--frobnicate", "7"}, "unknown option --frobnicate; arguments not expected: --frobnicate 7"},
        {{"verify", "--v", "2", "--o", "2", "--engine", "gfni1024"}, "--engine"},
        {{"verify", "--v", "2", "--o", "2", "--frobnicate"}, "--frobnicate"},
        {{"verify", "--v", "2,", "--o", "2"}, "--v"},
        {{"verify", "--v", "a", "--o", "2"}, "--v"},
        {{"verify", "--v", "2", "--o", "9:3"}, "--o"},
        {{"verify", "--v", "2", "--o", "1:5:0"}, "--o"},
        {{"verify", "--v", "3000000000", "--o", "2"}, "--v"},
        {{"verify", "--v", "2147483647", "--o", "1"}, "--v/--o"},
        {{"verify", "--v", "40000", "--o", "40000"}, "--v/--o"},    // row beyond an int
        {{"verify", "--v", "20000", "--o", "20000"}, "--v/--o"},    // beyond the memory budget
        {{"verify", "--scheme", "rainbow", "--v1", "2", "--o1", "2"}, "--o2"},
        {{"verify", "--o", "2"}, "--v"},
        {{"verify", "--field", "257", "--v", "2", "--o", "2"}, "--field"},
        {{"verify", "--form", "fast", "--v", "2", "--o", "2"}, "--form"},
        {{"verify", "--engine", "gpu", "--v", "2", "--o", "2"}, "--engine"},
        {{"verify", "--v", "2", "--o", "2", "--reps", "0"}, "--reps"},
        {{"verify", "--v", "2", "--o", "2", "--reps", "-3"}, "--reps"},
        {{"verify", "--v", "2", "--o", "2", "--reps", "100000001"}, "--reps"},
        {{"verify", "--v", "2", "--o", "2", "--seed", "99999999999"}, "--seed"},
        {{"verify", "--v", "2", "--o", "2", "--shard", "0/2"}, "--shard"},
        {{"verify", "--v", "2", "--o", "2", "--shard", "3/2"}, "--shard"},
        {{"verify", "--v", "2", "--o", "2", "--csv", dir + "/missing/dir/x.csv"}, "--csv"},
        {{"verify", "--v", "2", "--o", "2", "--json", dir}, "--json"},
        {{"verify", "--v", "2", "--o", "2", "--plot", dir + "/p.pdf"}, "--plot"},
        {{"quad", "--n", "0", "--L", "2"}, "--n"},
        {{"quad", "--n", "8", "--L", "0"}, "--L"},
        {{"quad", "--n", "8"}, "--L"},
        {{"quad", "--n", "8", "--L", "2", "--engine", "table"}, "--engine"},
        {{"quad", "--n", "65535", "--L", "2000000000"}, "--n/--L"},
        // Grids refused when counted, before they are built.
        {{"quad", "--n", "1:1000", "--L", "1:1000000"}, "--n/--L: the grid has 1000000000 configurations"},
        {{"verify", "--v", "1:30000", "--o", "1:30000"}, "--v/--o: the grid has 3600000000 configurations"},
        {{"verify", "--scheme", "uov,rainbow", "--v", "1:1000", "--o", "1:1000", "--v1", "1", "--o1", "1",
          "--o2", "1"},
         "--v/--o/--v1/--o1/--o2: the grid has 4000004 configurations"},
        {{"sign", "--v", "1:1000000", "--o", "1:1000000"}, "--v/--o: the grid has 3000000000000 configurations"},
        // A grid within the count whose rows alone exceed the memory budget.
        {{"quad", "--n", "8", "--L", "1:1000000"}, "the rows of 1000000 configurations"},
        {{"quad", "--n", "8", "--L", "2", "--engine", "faster"}, "--engine"},
        {{"sign", "--v", "4", "--o", "2", "--structure", "twisted"}, "--structure"},
        {{"sign", "--v", "4", "--o", "2", "--structure", "plain,plain"}, "--structure"},
        {{"sign", "--v", "0", "--o", "2"}, "--v/--o"},
        {{"sign", "--v", "4", "--o", "0:2"}, "--v/--o"},
        {{"sign", "--v", "200", "--o", "56"}, "--v/--o"},          // more variables than a key has
        {{"sign", "--v", "2147483647", "--o", "1"}, "--v/--o"},
        {{"sign", "--scheme", "rainbow", "--v1", "3", "--o1", "0", "--o2", "2"}, "--v1/--o1/--o2"},
        {{"sign", "--scheme", "rainbow", "--v1", "3", "--o1", "2"}, "--o2"},
        {{"sign", "--o", "2"}, "--v"},
        {{"sign", "--v", "4,", "--o", "2"}, "--v"},
        {{"sign", "--v", "4", "--o", "2", "--keygen-reps", "0"}, "--keygen-reps"},
        {{"sign", "--v", "4", "--o", "2", "--reps", "0"}, "--reps"},
        {{"sign", "--v", "4", "--o", "2", "--engine", "table"}, "--engine"},
        {{"sign", "--v", "4", "--o", "2", "--shard", "3/2"}, "--shard"},
        {{"sign", "--v", "4", "--o", "2", "--csv", dir + "/missing/dir/x.csv"}, "--csv"},
        {{"eval", "--v", "2,3", "--o", "2"}, "--v"},
        {{"eval", "--field", "31", "--form", "lrs", "--v", "2", "--o", "2"}, "--form"},
        {{"eval", "--v", "2", "--o", "2", "--points", "x"}, "--points"},
        {{"eval", "--v", "2", "--o", "2", "--key-out", dir + "/no/k.txt"}, "--key-out"},
        {{"verify", "--v", "2", "--o", "2", "--shard", "1/2"}, "--shard: 1/2 needs --seed"},
        {{"verify", "--v", "2", "--o", "2", "--csv", out, "--json", out}, "--json: \"" + out + "\" is also the --csv file"},
        {{"verify", "--v", "2", "--o", "2", "--csv", out, "--json", dir + "/./out.csv"}, "is also the --csv file"},
        {{"sign", "--v", "4", "--o", "8", "--structure", "lrs"}, "every configuration of the grid is skipped"},
        {{"verify", "--field", "31", "--form", "lrs", "--v", "2", "--o", "2"}, "every configuration of the grid is skipped"},
        {{"merge", "--csv", out}, "merge"},
        {{"merge", out}, "--csv"},
    };
    for (const auto& c : cases) {
        // The command line is joined for the failure message, as the cases share the checks below.
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        const auto result = mqbench(c.arguments);
        EXPECT_EQ(result.status, 2) << line << "\n" << result.out << result.err;
        // Only a part of the message is required, in many cases just the option it must name,
        // which leaves the wording free.
        EXPECT_NE(result.err.find(c.names), std::string::npos) << line << ": " << result.err;
        EXPECT_EQ(result.out, "") << line;
        // Neither a result nor a lock may be left, and the next case starts from an empty folder.
        EXPECT_TRUE(fs::is_empty(dir)) << line;
    }
}

// The address-space limit is part of the memory budget: a key beyond half of
// it is refused before it is built.
TEST(Refusals, TheAddressSpaceLimitBoundsTheBudget) {
    // prlimit sets the limit for the program it starts, so the test process keeps its own.
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in the address-space limit";
#endif
    // Half of the 2000000000 bytes is the budget of 1000000000 in the message. The key has 700
    // polynomials of 980700 quadratic and 1400 linear coefficients, 687470000 in all, and with its
    // working memory goes far beyond that.
    const auto result = run_program("/usr/bin/prlimit", "", {},
                                    {"--as=2000000000", MQBENCH, "verify", "--v", "700", "--o", "700", "--form",
                                     "standard", "--reps", "1"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("mqbench: --v/--o: UOV(700,700): a key with its working memory of 2761654000 bytes "
                              "(2.6 GiB) does not fit in the memory budget of 1000000000 bytes"),
              std::string::npos)
        << result.err;
}

// Help is a success and goes to standard output, also for subcommands that would otherwise refuse
// to run without their required options.
TEST(Refusals, HelpOnEverySubcommand) {
    for (const char* sub : {"verify", "quad", "sign", "eval", "merge"}) {
        const auto result = mqbench({sub, "--help"});
        EXPECT_EQ(result.status, 0) << sub;
        EXPECT_NE(result.out.find("--"), std::string::npos) << sub;
    }
    const auto top = mqbench({"--help"});
    EXPECT_EQ(top.status, 0);
    // The top-level help must name each subcommand, since that is where a user looks for them.
    for (const char* sub : {"verify", "quad", "sign", "eval", "merge"}) EXPECT_NE(top.out.find(sub), std::string::npos);
}

}  // namespace
