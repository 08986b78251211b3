// Filling the window's city box with 1,000 names at start: inserting each at
// its sorted place (a linear search per name over the items so far) against
// sorting the names once and appending them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <random>
#include <string>
#include <vector>

#include "city_box.h"

namespace {

std::vector<std::string> cityNames(int count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name(1, char(letter(random) - 'a' + 'A'));
        for (int j = 0; j < 8; ++j) name += char(letter(random));
        names.push_back(name);
    }
    return names;
}

void insertedOneByOne(benchmark::State& state) {
    const std::vector<std::string> names = cityNames(int(state.range(0)));
    for (auto _ : state) {
        QComboBox box;
        for (const std::string& name : names) quorlane::insertCitySorted(box, QString::fromStdString(name));
        benchmark::DoNotOptimize(box.count());
    }
}

void sortedOnce(benchmark::State& state) {
    const std::vector<std::string> names = cityNames(int(state.range(0)));
    for (auto _ : state) {
        QComboBox box;
        quorlane::fillCitiesSorted(box, names);
        benchmark::DoNotOptimize(box.count());
    }
}

BENCHMARK(insertedOneByOne)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(sortedOnce)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
