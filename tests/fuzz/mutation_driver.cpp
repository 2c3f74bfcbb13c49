// A seeded mutation loop for a fuzz target where libFuzzer is not available:
// the same target function, the same options (-seed=, -runs=,
// -max_total_time=, folders of starting inputs) and the same closing lines,
// so that a run is replayed the same way under either. Each input is one of
// the starting ones with a few random byte flips, sets, inserts, erases and
// splices; an input that makes the target abort is written to
// <-artifact_prefix=>crash-<run> before the abort goes on.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;
Bytes current;
uint64_t currentRun = 0;
std::string artifactPrefix;

void WriteCrash(int) {
    const std::string path = artifactPrefix + "crash-" + std::to_string(currentRun);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(current.data(), 1, current.size(), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "==%llu== the target failed; input written to %s\n", (unsigned long long)currentRun,
                 path.c_str());
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void Mutate(Bytes& b, std::mt19937_64& random, const std::vector<Bytes>& corpus) {
    static const uint8_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 16, 32, 40, 64};
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (random() % 5) {
        case 0:
            if (!b.empty()) b[random() % b.size()] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            if (!b.empty()) b[random() % b.size()] = kInteresting[random() % std::size(kInteresting)];
            break;
        case 2:
            b.insert(b.begin() + std::ptrdiff_t(random() % (b.size() + 1)), uint8_t(random()));
            break;
        case 3:
            if (!b.empty()) b.erase(b.begin() + std::ptrdiff_t(random() % b.size()));
            break;
        case 4: {
            const Bytes& other = corpus[random() % corpus.size()];
            if (other.empty()) break;
            const size_t from = random() % other.size(), at = random() % (b.size() + 1);
            const size_t n = std::min<size_t>(other.size() - from, 1 + random() % 64);
            b.insert(b.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(from),
                     other.begin() + std::ptrdiff_t(from + n));
            break;
        }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1, runs = 0;  // runs 0: until the time is up
    double seconds = 0;           // 0: no time limit
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-seed=", 0) == 0) seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-runs=", 0) == 0) runs = std::strtoull(arg.c_str() + 6, nullptr, 10);
        else if (arg.rfind("-max_total_time=", 0) == 0) seconds = std::strtod(arg.c_str() + 16, nullptr);
        else if (arg.rfind("-artifact_prefix=", 0) == 0) artifactPrefix = arg.substr(17);
        else if (arg[0] == '-') continue;  // libFuzzer's other options mean nothing here
        else if (std::filesystem::is_directory(arg))
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                std::ifstream in(entry.path(), std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        else {  // one input, run once: a replay
            std::ifstream in(arg, std::ios::binary);
            current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(current.data(), current.size());
            std::fprintf(stderr, "Executed %s\n", arg.c_str());
            return 0;
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    if (runs == 0 && seconds == 0) runs = 100000;
    std::signal(SIGABRT, WriteCrash);
    std::fprintf(stderr, "INFO: Seed: %llu\n", (unsigned long long)seed);
    std::mt19937_64 random(seed);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    uint64_t done = 0;
    for (const Bytes& input : corpus) {  // the starting inputs as they are, first
        current = input;
        LLVMFuzzerTestOneInput(current.data(), current.size());
        ++done;
    }
    while ((runs == 0 || done < runs) && (seconds == 0 || elapsed() < seconds)) {
        current = corpus[random() % corpus.size()];
        Mutate(current, random, corpus);
        currentRun = done;
        LLVMFuzzerTestOneInput(current.data(), current.size());
        ++done;
    }
    std::fprintf(stderr, "Done %llu runs in %llu second(s)\n", (unsigned long long)done,
                 (unsigned long long)elapsed());
    return 0;
}
