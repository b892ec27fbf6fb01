// The harness's runner and main(). Flags, as Google Benchmark reads them:
//   --benchmark_filter=REGEX               run the benchmarks whose names it finds
//   --benchmark_repetitions=N              run each N times, then mean, median, stddev
//   --benchmark_report_aggregates_only=B   print only those three
//   --benchmark_min_time=S[s] | N[x]       seconds a run lasts at least (0.5), or N iterations
//   --benchmark_list_tests                 print the names, run nothing
// Each run doubles (at most tenfold) its iteration count until it lasts the
// minimum time, as the library does; repetitions keep the count of the first.
#include "benchmark/benchmark.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string_view>
#include <utility>

namespace benchmark {
namespace {

// A steady clock cannot be set back, so the difference of two readings is never negative; a single
// reading means nothing by itself.
double RealNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Counts the CPU time of the whole process, all threads together. Since t starts zeroed, a failed
// call reads as 0 rather than as garbage.
double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The list is built on first use because BENCHMARK registers from static initializers, whose order
// across source files is not fixed. Holding unique_ptr keeps each Benchmark at its address while
// the vector grows; RegisterBenchmark and Instance hand out and keep raw pointers to them.
std::vector<std::unique_ptr<internal::Benchmark>>& Families() {
    static std::vector<std::unique_ptr<internal::Benchmark>> families;
    return families;
}

}  // namespace

State::State(int64_t iterations, std::vector<int64_t> arguments)
    : maxIterations_(iterations), arguments_(std::move(arguments)) {}

// A range-for evaluates begin() once, so the clocks start here and setup ahead of the loop is not
// timed. After an earlier SkipWithError the iterator starts at 0 remaining and the body never
// runs.
State::StateIterator State::begin() {
    ResumeTiming();
    return {this, skipped_ ? 0 : maxIterations_};
}

// Called by the iterator's comparison when no iterations remain. A loop left early by break or
// return never gets here, so completed_ stays 0 and RunOnce reports no times.
void State::FinishKeepRunning() {
    PauseTiming();
    if (!skipped_)
        completed_ = maxIterations_;
}

// Adds the interval since the last ResumeTiming to the totals. Pausing twice is harmless: the
// second call returns before it could count the same interval again.
void State::PauseTiming() {
    if (!timing_)
        return;
    realSeconds_ += RealNow() - realStart_;
    // At tick granularity, Wine's process times can step back a little.
    cpuSeconds_ += std::max(0.0, CpuNow() - cpuStart_);
    timing_ = false;
}

// Returns early if the clocks already run, since new start readings would lose the interval in
// progress.
void State::ResumeTiming() {
    if (timing_)
        return;
    timing_ = true;
    realStart_ = RealNow();
    cpuStart_ = CpuNow();
}

// Only sets the flag and the message. begin() has read the flag by the time the loop runs, so a
// call inside the body does not end the loop; the benchmark has to leave it itself.
void State::SkipWithError(const std::string& message) {
    skipped_ = true;
    error_ = message;
}

namespace internal {

// Each call adds another instance of the family, not a second argument to the same one.
Benchmark* Benchmark::Arg(int64_t value) {
    args_.push_back(value);
    return this;
}
Benchmark* Benchmark::ArgName(const std::string& name) {
    argName_ = name;
    return this;
}
Benchmark* Benchmark::Name(const std::string& name) {
    name_ = name;
    return this;
}
// A count above 0 bypasses the minimum-time search and is also appended to the printed name.
Benchmark* Benchmark::Iterations(int64_t count) {
    iterations_ = count;
    return this;
}
Benchmark* Benchmark::Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
}

// The returned pointer is for chaining the setters; the list keeps ownership.
Benchmark* RegisterBenchmark(const char* name, void (*function)(State&)) {
    Families().push_back(std::make_unique<Benchmark>(name, function));
    return Families().back().get();
}

}  // namespace internal

namespace {

struct Options {
    std::string filter = ".";
    bool negativeFilter = false;
    int repetitions = 1;
    bool aggregatesOnly = false;
    double minSeconds = 0.5;
    int64_t minIterations = 0;  // from N x: a fixed count
    bool list = false;
};

// One benchmark with its argument (a family gives one per Arg, or one without).
struct Instance {
    std::string name;
    const internal::Benchmark* family;
    std::vector<int64_t> args;
};

struct Run {
    std::string name;
    int64_t iterations = 0;
    double realPerIteration = 0, cpuPerIteration = 0;  // seconds
    // The unit pointers refer to string literals, so runs can be copied and moved freely.
    std::map<std::string, std::pair<double, const char*>> counters;  // value, unit ("/s", "s", "")
    bool skipped = false;
    std::string error;
};

// Expands every family into its named instances. For example, name "BM_Exec6280/fixed", argument
// name "workload", argument 0 and a fixed count of 200 give
// "BM_Exec6280/fixed/workload:0/iterations:200". The filter is matched against this full name.
std::vector<Instance> Instances() {
    std::vector<Instance> instances;
    for (const auto& family : Families()) {
        std::vector<std::vector<int64_t>> argSets;
        // One empty set makes a family without arguments yield one instance.
        if (family->args_.empty())
            argSets.emplace_back();
        for (int64_t a : family->args_)
            argSets.push_back({a});
        for (auto& args : argSets) {
            std::string name = family->name_;
            for (int64_t a : args)
                name += "/" + (family->argName_.empty() ? "" : family->argName_ + ":") + std::to_string(a);
            if (family->iterations_ > 0)
                name += "/iterations:" + std::to_string(family->iterations_);
            instances.push_back({name, family.get(), std::move(args)});
        }
    }
    return instances;
}

// Runs the function once on a fresh State and turns its totals into per-iteration figures. The
// counters are finished only after it returns, because benchmarks set them after their loop.
Run RunOnce(const Instance& instance, int64_t iterations) {
    State state(iterations, instance.args);
    instance.family->function_(state);
    Run run;
    run.name = instance.name;
    run.iterations = state.iterations();
    run.skipped = state.Skipped();
    run.error = state.ErrorMessage();
    // Zero iterations would make the divisions below meaningless; the figures and counters keep
    // their empty defaults.
    if (run.skipped || run.iterations == 0)
        return run;
    const double real = state.RealSeconds(), cpu = state.CpuSeconds();
    run.realPerIteration = real / static_cast<double>(run.iterations);
    run.cpuPerIteration = cpu / static_cast<double>(run.iterations);
    // The library divides rates by CPU time; this harness by real time, the
    // same for these single-threaded loops: Windows counts a process's CPU
    // time in ticks of 15.6 ms, too coarse for short fixed-count runs.
    const double rateSeconds = real;
    auto finish = [&](const Counter& c) {
        double v = c.value;
        if (c.flags & Counter::kIsRate)
            v /= rateSeconds;
        // Inversion follows the division by time, so both flags together give seconds per item: 50
        // in 2 s is 25/s, then 0.04 s.
        if (c.flags & Counter::kInvert)
            v = 1.0 / v;
        const char* unit = !(c.flags & Counter::kIsRate) ? "" : c.flags & Counter::kInvert ? "s" : "/s";
        return std::pair{v, unit};
    };
    for (const auto& [name, counter] : state.counters)
        run.counters[name] = finish(counter);
    // Zero stands for "not set", so such a run prints no items figure.
    if (state.ItemsProcessed() != 0)
        run.counters["items_per_second"] = finish({static_cast<double>(state.ItemsProcessed()), Counter::kIsRate});
    if (state.BytesProcessed() != 0)
        run.counters["bytes_per_second"] = finish({static_cast<double>(state.BytesProcessed()), Counter::kIsRate});
    return run;
}

// The first run that lasts the minimum time (or has the fixed count).
Run RunLongEnough(const Instance& instance, const Options& options) {
    // The family's own count takes precedence over one given on the command line.
    if (instance.family->iterations_ > 0)
        return RunOnce(instance, instance.family->iterations_);
    if (options.minIterations > 0)
        return RunOnce(instance, options.minIterations);
    constexpr int64_t MaxIterations = 1'000'000'000;
    int64_t iterations = 1;
    for (;;) {
        Run run = RunOnce(instance, iterations);
        // Turns the average back into the total timed seconds; paused stretches are not in it.
        const double seconds = run.realPerIteration * static_cast<double>(run.iterations);
        if (run.skipped || seconds >= options.minSeconds || iterations >= MaxIterations)
            return run;
        // Aims 40% past the minimum so that the next run is likely to be the last. With 0.5 s
        // wanted, 1000 iterations in 0.1 s give a factor of 7 and 7000 next; 0.01 s would give 70,
        // which is cut to 10.
        double multiplier = seconds > 0 ? options.minSeconds * 1.4 / seconds : 10.0;
        multiplier = std::min(multiplier, 10.0);
        const auto next = static_cast<int64_t>(std::lround(static_cast<double>(iterations) * multiplier));
        // Adding at least one guarantees progress where rounding would not: 1 iteration times 1.43
        // rounds back to 1, so 2 is used.
        iterations = std::min(std::max(next, iterations + 1), MaxIterations);
    }
}

const char* UnitName(TimeUnit unit) {
    switch (unit) {
        case kNanosecond: return "ns";
        case kMicrosecond: return "us";
        case kMillisecond: return "ms";
        case kSecond: return "s";
    }
    return "";
}
double UnitScale(TimeUnit unit) {
    switch (unit) {
        case kNanosecond: return 1e9;
        case kMicrosecond: return 1e6;
        case kMillisecond: return 1e3;
        case kSecond: return 1;
    }
    return 1;
}

// Keeps about three significant digits: 3.14159 gives "3.14", 31.4159 "31.4" and 314.159 "314".
// The range is chosen before rounding, so 9.999 prints as "10.00".
std::string FormatTime(double t) {
    char text[32];
    std::snprintf(text, sizeof text, t < 10 ? "%.2f" : t < 100 ? "%.1f" : "%.0f", t);
    return text;
}

// 1000-based prefixes, as the library prints its counters.
std::string HumanReadable(double v) {
    static constexpr const char* Big[] = {"", "k", "M", "G", "T", "P"};
    static constexpr const char* Small[] = {"", "m", "u", "n", "p"};
    // Counts the steps of 1000 and serves as the index into either table; the loop limits 4 and 5
    // are their last entries. 1234567 becomes "1.23457M" and 0.0025 becomes "2.5m". Zero takes the
    // second branch and gets no prefix.
    int i = 0;
    const char* prefix = "";
    if (v != 0 && std::fabs(v) < 1) {
        while (std::fabs(v) < 1 && i < 4)
            v *= 1000, ++i;
        prefix = Small[i];
    } else {
        while (std::fabs(v) >= 1000 && i < 5)
            v /= 1000, ++i;
        prefix = Big[i];
    }
    char text[48];
    std::snprintf(text, sizeof text, "%g%s", v, prefix);
    return text;
}

void Print(const Run& run, TimeUnit unit, std::size_t width) {
    if (run.skipped) {
        std::printf("%-*s ERROR OCCURRED: '%s'\n", static_cast<int>(width), run.name.c_str(), run.error.c_str());
        return;
    }
    const double scale = UnitScale(unit);
    std::printf("%-*s %13s %s %13s %s %12lld", static_cast<int>(width), run.name.c_str(),
                FormatTime(run.realPerIteration * scale).c_str(), UnitName(unit),
                FormatTime(run.cpuPerIteration * scale).c_str(), UnitName(unit),
                static_cast<long long>(run.iterations));
    for (const auto& [name, figure] : run.counters)
        std::printf(" %s=%s%s", name.c_str(), HumanReadable(figure.first).c_str(), figure.second);
    std::printf("\n");
}

// Takes a copy because sorting reorders it. The vector must not be empty; an even count averages
// the middle two.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}
// The sample deviation, dividing by n - 1, which is why fewer than two values return 0. For 1, 2,
// 3 the squares sum to 2, and 2 / 2 gives 1.
double StdDev(const std::vector<double>& v) {
    if (v.size() < 2)
        return 0;
    const double mean = Mean(v);
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

// Mean, median and standard deviation of each figure over the repetitions.
std::vector<Run> Aggregates(const std::vector<Run>& runs) {
    std::vector<Run> out;
    // Median takes its vector by value and so does not fit the function pointer type; the lambda
    // adapts it.
    const std::pair<const char*, double (*)(const std::vector<double>&)> kinds[] = {
        {"_mean", Mean}, {"_median", [](const std::vector<double>& v) { return Median(v); }}, {"_stddev", StdDev}};
    for (const auto& [suffix, f] : kinds) {
        Run a;
        a.name = runs.front().name + suffix;
        // In an aggregate row the iterations column shows the number of repetitions.
        a.iterations = static_cast<int64_t>(runs.size());
        // Collects one figure from every run through get and reduces the list with the current
        // statistic.
        auto column = [&](auto get) {
            std::vector<double> v;
            for (const Run& r : runs)
                v.push_back(get(r));
            return f(v);
        };
        a.realPerIteration = column([](const Run& r) { return r.realPerIteration; });
        a.cpuPerIteration = column([](const Run& r) { return r.cpuPerIteration; });
        // The first run decides which counters appear and their units. Every other run must have
        // the same names, as at() throws on a missing one.
        for (const auto& entry : runs.front().counters) {
            const std::string& name = entry.first;
            a.counters[name] = {column([&](const Run& r) { return r.counters.at(name).first; }), entry.second.second};
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Matches only when '=' directly follows the flag's name, so a longer flag with the same beginning
// is not taken for it. The value may be empty; value is untouched on failure.
bool ParseFlag(std::string_view arg, std::string_view flag, std::string& value) {
    if (!arg.starts_with(flag) || arg.size() <= flag.size() || arg[flag.size()] != '=')
        return false;
    value = std::string(arg.substr(flag.size() + 1));
    return true;
}

[[noreturn]] void Usage(const char* arg) {
    std::fprintf(stderr,
                 "unrecognized or malformed flag: %s\n"
                 "flags: --benchmark_filter=REGEX --benchmark_repetitions=N "
                 "--benchmark_report_aggregates_only=true|false --benchmark_min_time=S[s]|N[x] "
                 "--benchmark_list_tests\n",
                 arg);
    std::exit(1);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        const std::string_view arg = argv[i];
        char* end = nullptr;
        if (ParseFlag(arg, "--benchmark_filter", v)) {
            // A leading '-' selects the benchmarks that the rest of the expression does not find.
            o.negativeFilter = v.starts_with('-');
            o.filter = o.negativeFilter ? v.substr(1) : v;
        } else if (ParseFlag(arg, "--benchmark_repetitions", v)) {
            o.repetitions = static_cast<int>(std::strtol(v.c_str(), &end, 10));
            // Rejects trailing characters; an empty value parses as 0 and fails the range test.
            if (*end != '\0' || o.repetitions < 1)
                Usage(argv[i]);
        } else if (ParseFlag(arg, "--benchmark_report_aggregates_only", v)) {
            if (v != "true" && v != "false")
                Usage(argv[i]);
            o.aggregatesOnly = v == "true";
        } else if (ParseFlag(arg, "--benchmark_min_time", v)) {
            if (v.ends_with('x')) {
                o.minIterations = std::strtoll(v.c_str(), &end, 10);
                // Parsing must stop exactly at the final x: "50x" passes, while "5.5x" stops at
                // the point and is refused.
                if (end != v.c_str() + v.size() - 1 || o.minIterations < 1)
                    Usage(argv[i]);
            } else {
                o.minSeconds = std::strtod(v.c_str(), &end);
                // Written as a negated comparison so that NaN is refused along with zero and
                // negative values.
                if ((*end != '\0' && std::strcmp(end, "s") != 0) || !(o.minSeconds > 0))
                    Usage(argv[i]);
            }
        } else if (arg == "--benchmark_list_tests" || arg == "--benchmark_list_tests=true") {
            o.list = true;
        } else {
            Usage(argv[i]);
        }
    }
    return o;
}

}  // namespace
}  // namespace benchmark

int main(int argc, char** argv) {
    using namespace benchmark;
    const Options options = ParseOptions(argc, argv);
    std::regex filter;
    try {
        filter = std::regex(options.filter);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "invalid --benchmark_filter: %s\n", options.filter.c_str());
        return 1;
    }
    std::vector<Instance> chosen;
    // Comparing the search result with negativeFilter inverts the choice when it is set. The
    // default "." finds every non-empty name.
    for (Instance& i : Instances())
        if (std::regex_search(i.name, filter) != options.negativeFilter)
            chosen.push_back(std::move(i));
    if (chosen.empty()) {
        std::fprintf(stderr, "Failed to match any benchmarks against regex: %s\n", options.filter.c_str());
        return 1;
    }
    // Listing comes after filtering, so it shows just the names that would run.
    if (options.list) {
        for (const Instance& i : chosen)
            std::printf("%s\n", i.name.c_str());
        return 0;
    }

    std::size_t width = 10;
    // The 7 leaves room for "_median" and "_stddev", the longest suffixes Aggregates adds.
    for (const Instance& i : chosen)
        width = std::max(width, i.name.size() + (options.repetitions > 1 ? 7 : 0));
    const std::string rule(width + 60, '-');
    // The 16-wide time headings cover what Print writes below them: 13 for the number, a space and
    // a two-letter unit.
    std::printf("%s\n%-*s %16s %16s %12s UserCounters...\n%s\n", rule.c_str(), static_cast<int>(width), "Benchmark",
                "Time", "CPU", "Iterations", rule.c_str());
    for (const Instance& instance : chosen) {
        const TimeUnit unit = instance.family->unit_;
        // A skipped run ends the repetitions and leaves no aggregates.
        std::vector<Run> runs{RunLongEnough(instance, options)};
        while (static_cast<int>(runs.size()) < options.repetitions && !runs.back().skipped)
            runs.push_back(RunOnce(instance, runs.front().iterations));
        const bool skipped = runs.back().skipped;
        // A skipped run is printed even when only aggregates were asked for; otherwise its error
        // would vanish.
        if (!options.aggregatesOnly || skipped)
            for (const Run& run : runs)
                Print(run, unit, width);
        if (options.repetitions > 1 && !skipped)
            for (const Run& a : Aggregates(runs))
                Print(a, unit, width);
        // Shows each benchmark's lines as soon as it finishes, even when the output goes to a pipe
        // or file.
        std::fflush(stdout);
    }
    return 0;
}
