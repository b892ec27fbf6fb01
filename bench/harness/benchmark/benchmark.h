// A small benchmark harness of our own for the builds that have no Google
// Benchmark (the 32-bit Windows cross build: Debian ships neither a mingw
// build nor the source of the library). It offers the part of Google
// Benchmark's API that bench/*.cpp uses, with the same meaning, so that the
// same sources build against either; its output follows the library's
// console format, and the flags it reads are listed in benchmark.cpp.
//
//   Counter                 a user counter; kIsRate divides by real seconds,
//                           kInvert takes the reciprocal
//   State                   the timed loop (for (auto _ : state)), range,
//                           iterations (after the loop), PauseTiming /
//                           ResumeTiming, SkipWithError (before or after the
//                           loop), SetItemsProcessed / SetBytesProcessed,
//                           counters
//   TimeUnit                the unit a benchmark's times are printed in
//   internal::Benchmark     a registered family: Arg, ArgName, Name,
//                           Iterations, Unit
//   BENCHMARK               registers a function
//   DoNotOptimize, ClobberMemory   keep values and stores the compiler would drop
// main() is in benchmark.cpp (the library's benchmark_main).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

class Counter {
public:
    enum Flags : uint32_t { kDefaults = 0, kIsRate = 1u << 0, kInvert = 1u << 1 };

    Counter(double v = 0.0, Flags f = kDefaults) : value(v), flags(f) {}
    operator double() const { return value; }

    double value;
    Flags flags;
};

constexpr Counter::Flags operator|(Counter::Flags a, Counter::Flags b) {
    return static_cast<Counter::Flags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class State {
public:
    struct StateIterator {
        struct __attribute__((unused)) Value {};
        Value operator*() const { return {}; }
        StateIterator& operator++() {
            --remaining;
            return *this;
        }
        bool operator!=(const StateIterator&) {
            if (remaining != 0) [[likely]]
                return true;
            parent->FinishKeepRunning();
            return false;
        }
        State* parent;
        int64_t remaining;
    };

    State(int64_t iterations, std::vector<int64_t> arguments);

    StateIterator begin();
    StateIterator end() { return {this, 0}; }

    int64_t range(std::size_t index = 0) const { return arguments_.at(index); }
    // The iterations the loop ran; 0 before it has ended.
    int64_t iterations() const { return completed_; }

    void PauseTiming();
    void ResumeTiming();
    void SkipWithError(const std::string& message);
    void SetItemsProcessed(int64_t items) { items_ = items; }
    void SetBytesProcessed(int64_t bytes) { bytes_ = bytes; }

    std::map<std::string, Counter> counters;

    // Read by the runner once the function has returned.
    double RealSeconds() const { return realSeconds_; }
    double CpuSeconds() const { return cpuSeconds_; }
    bool Skipped() const { return skipped_; }
    const std::string& ErrorMessage() const { return error_; }
    int64_t ItemsProcessed() const { return items_; }
    int64_t BytesProcessed() const { return bytes_; }

private:
    void FinishKeepRunning();

    int64_t maxIterations_;
    int64_t completed_ = 0;
    std::vector<int64_t> arguments_;
    bool timing_ = false;
    bool skipped_ = false;
    std::string error_;
    double realStart_ = 0, cpuStart_ = 0;
    double realSeconds_ = 0, cpuSeconds_ = 0;
    int64_t items_ = 0, bytes_ = 0;
};

namespace internal {

class Benchmark {
public:
    Benchmark(const char* name, void (*function)(State&)) : name_(name), function_(function) {}

    Benchmark* Arg(int64_t value);
    Benchmark* ArgName(const std::string& name);
    Benchmark* Name(const std::string& name);
    Benchmark* Iterations(int64_t count);
    Benchmark* Unit(TimeUnit unit);

    std::string name_;
    std::string argName_;
    void (*function_)(State&);
    std::vector<int64_t> args_;
    int64_t iterations_ = 0;  // 0: as many as fill the minimum time
    TimeUnit unit_ = kNanosecond;
};

Benchmark* RegisterBenchmark(const char* name, void (*function)(State&));

}  // namespace internal

template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(T& value) {
    asm volatile("" : "+m,r"(value) : : "memory");
}
template <class T>
inline __attribute__((always_inline)) void DoNotOptimize(const T& value) {
    asm volatile("" : : "m"(value) : "memory");
}
inline __attribute__((always_inline)) void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark

#define ORBEK_BENCHMARK_CONCAT2(a, b) a##b
#define ORBEK_BENCHMARK_CONCAT(a, b) ORBEK_BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(function)                                                                          \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* ORBEK_BENCHMARK_CONCAT(benchmark_, __LINE__) = \
        ::benchmark::internal::RegisterBenchmark(#function, function)
