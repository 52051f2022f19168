#pragma once
// The figures a run of the probe collects, and the measurements that make them,
// one file each: start-up and keys in one session (startup.cpp), the starts and
// stops against the floor (starts_stops.cpp), the large listing (listing.cpp),
// the console and resizes (console.cpp); the table and the medians (table.cpp).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/probe/session.h"

namespace bench {

// Figures in the order they are printed; a flat JSON object.
class Figures {
  public:
    void set(const std::string& key, double value) {
        for (auto& [k, v] : values_) {
            if (k == key) {
                v = value;
                return;
            }
        }
        values_.emplace_back(key, value);
    }
    std::optional<double> get(const std::string& key) const {
        for (const auto& [k, v] : values_) {
            if (k == key) return v;
        }
        return std::nullopt;
    }

    std::string json() const {
        std::string out = "{";
        for (const auto& [key, value] : values_) {
            if (out.size() > 1) out += ",";
            out += "\"" + key + "\":" + number(value);
        }
        return out + "}";
    }

    static std::string number(double value) {
        char text[64];
        if (std::isnan(value)) return "null";
        if (value == std::floor(value) && std::fabs(value) < 1e15) {
            std::snprintf(text, sizeof text, "%.0f", value);
        } else {
            std::snprintf(text, sizeof text, "%.3f", value);
        }
        return text;
    }

  private:
    std::vector<std::pair<std::string, double>> values_;
};

inline void recordAnswer(Figures& f, const std::string& prefix, const Answer& a) {
    f.set(prefix + "_first_ms", a.firstMs);
    f.set(prefix + "_last_ms", a.lastMs);
    f.set(prefix + "_bytes", static_cast<double>(a.bytes));
}

inline double median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// What the probe saw, kept to show where the bytes go.
struct Samples {
    std::string firstTick;
    std::string tick;
    std::string altG;
    std::string altGReads;
    std::string esc;
    std::string pageDown;
    std::string mainScreen;  // the terminal's screen after start-up
    std::string loadScreen;  // and with the load dialog open over 10,000 saves
};

struct Run {
    Figures figures;
    Samples samples;
    std::vector<std::string> errors;
};

// startup.cpp: one session of the program, from its start to Quit.
bool measureStartUp(Session& s, Run& run, const std::string& prefix);
void measureFirstTick(Session& s, Run& run);
void measureIdle(Session& s, Run& run);
void measureKeys(Session& s, Run& run);
Answer openLoadDialog(Session& s);
void measureLoadDialog(Session& s, Run& run, const std::string& prefix);
void quit(Session& s, Run& run, const std::string& prefix);
void measureQueries(const Session& s, Run& run, const std::string& prefix);
void recordMemory(const Session& s, Run& run, const std::string& suffix);

// starts_stops.cpp: what the same work costs the program and the floor.
void measureStarts(const std::string& binary, const std::string& floor, int rounds, Run& run,
                   const std::string& prefix);
void measureStops(const std::string& binary, const std::string& floor, Run& run);
void measureFloorKey(const std::string& floor, Run& run);

// listing.cpp
// The load dialog over this many saves (100,000 or 1,000,000) and its floor.
void measureLargeListing(const std::string& binary, const std::string& floor, Run& run, int saves);

// console.cpp
void measureConsoleAndResizes(const std::string& binary, const std::string& floor, Run& run);

// table.cpp
void printTable(const Figures& f, const std::string& heading);
void printSamples(const Samples& samples);
int summarize(const std::string& file);

}  // namespace bench
