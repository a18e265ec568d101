// Reads the JSON reports of the benchmark programs and prints them as one table: the median CPU and
// wall-clock times of every benchmark, the CPU time's share of the game's 1/70 s frame period, the
// CPU time per sprite of the sprite scenes and our time per sprite over SFML's.
// CPU time is the figure compared: on a machine shared with other work the wall clock mostly
// measures the others. Graphics benchmarks count the CPU time of their whole process, so the
// software rasteriser's threads are in; the X server's copy of each presented frame is not, for
// either side. The sprite ratio is given per scene (whole frames,
// clear and present included) and as the marginal cost of one more sprite, from the smallest and
// largest count drawn at the same sprite size, where the fixed cost of a frame cancels out.
//
// With --baseline, the reports of the same benchmarks built from an earlier tree: each row then shows
// that tree's wall-clock time and ours over it, and the closing lines compare the two programs' frames
// scene by scene, in both trees.
// After --cores LABEL the reports that follow (ours and the baseline's) were taken on fewer cores:
// their rows are marked "[LABEL]" and get closing lines of their own. The crowd scene's sprites drawn
// by our renderer and by SDL's 2D renderer (sprites/crowd/...) are compared by wall-clock time, as
// a multi-threaded driver and a single-threaded one spend CPU time differently. The pixel and
// fragment counts of the frame scenes, in screens of 1280 x 720, are also given in millions.
//
//   bench_table [--pending "name: reason"]... [--cores LABEL] [--baseline report.json]... report.json...
#include <rapidjson/document.h>
#include <rapidjson/istreamwrapper.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double framePeriodSeconds = 1.0 / 70.0; // the OpenGL program's frame cap

struct Row {
    std::string name;   // benchmark name with its arguments, without the timing suffix
    double seconds = 0; // median CPU time of one iteration
    double wallSeconds = 0;
    std::string notes; // user counters other than the sprite ones, or the error
    bool failed = false;
    int repetitions = 1;
};

double toSeconds(double value, const std::string& unit) {
    if (unit == "ns")
        return value * 1e-9;
    if (unit == "us")
        return value * 1e-6;
    if (unit == "ms")
        return value * 1e-3;
    return value;
}

std::string withoutSuffix(std::string name) {
    for (const char* suffix : {"_median", "_mean", "_stddev", "_cv", "/real_time", "/process_time", "/manual_time"}) {
        std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            name.erase(name.size() - s.size());
    }
    // A fixed iteration count or a minimum time is a setting, not a case.
    for (const char* setting : {"/iterations:", "/min_time:"}) {
        size_t at = name.find(setting);
        if (at != std::string::npos)
            name.erase(at);
    }
    return name;
}

std::string formatTime(double seconds) {
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.3g ns", seconds * 1e9);
    return text;
}

constexpr double screenPixels = 1280.0 * 720.0;

std::string formatCounter(const std::string& name, double value) {
    char text[96];
    if (name == "pixels" || name == "fragments") // counted in screens by the frame benchmarks
        std::snprintf(text, sizeof text, "%s=%.2f screens (%.3gM)", name.c_str(), value, value * screenPixels * 1e-6);
    else
        std::snprintf(text, sizeof text, "%s=%.4g", name.c_str(), value);
    return text;
}

// The mark of rows taken on fewer cores, appended to their names.
std::string coresMark(const std::string& cores) { return cores.empty() ? "" : " [" + cores + "]"; }

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Rows in report order; the median of repeated runs replaces the single run.
void readReport(const char* path, const std::string& cores, std::vector<Row>& rows,
                std::map<std::string, size_t>& index) {
    std::ifstream file(path);
    rapidjson::IStreamWrapper stream(file);
    rapidjson::Document document;
    // Google Benchmark writes a counter that divided by zero as NaN: read it rather than lose the report.
    document.ParseStream<rapidjson::kParseNanAndInfFlag>(stream);
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("benchmarks") ||
        !document["benchmarks"].IsArray()) {
        rows.push_back({path + coresMark(cores), 0, 0, "unreadable report", true});
        return;
    }
    for (const auto& entry : document["benchmarks"].GetArray()) {
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString())
            continue;
        std::string aggregate = entry.HasMember("aggregate_name") && entry["aggregate_name"].IsString()
                                    ? entry["aggregate_name"].GetString()
                                    : "";
        if (!aggregate.empty() && aggregate != "median")
            continue;
        Row row;
        row.name = withoutSuffix(entry["name"].GetString()) + coresMark(cores);
        if (entry.HasMember("error_occurred") && entry["error_occurred"].IsBool() &&
            entry["error_occurred"].GetBool()) {
            row.failed = true;
            row.notes = entry.HasMember("error_message") && entry["error_message"].IsString()
                            ? entry["error_message"].GetString()
                            : "failed";
        } else if (entry.HasMember("real_time") && entry["real_time"].IsNumber() && entry.HasMember("cpu_time") &&
                   entry["cpu_time"].IsNumber()) {
            std::string unit =
                entry.HasMember("time_unit") && entry["time_unit"].IsString() ? entry["time_unit"].GetString() : "ns";
            row.seconds = toSeconds(entry["cpu_time"].GetDouble(), unit);
            row.wallSeconds = toSeconds(entry["real_time"].GetDouble(), unit);
        }
        if (entry.HasMember("repetitions") && entry["repetitions"].IsInt())
            row.repetitions = entry["repetitions"].GetInt();
        // Counters sit beside the fixed fields; everything numeric we do not know is one.
        static const char* known[] = {"family_index", "per_family_instance_index",
                                      "repetitions",  "repetition_index",
                                      "threads",      "iterations",
                                      "real_time",    "cpu_time",
                                      "sprites",      "per_sprite"};
        for (auto m = entry.MemberBegin(); m != entry.MemberEnd(); ++m) {
            if (!m->value.IsNumber())
                continue;
            std::string name = m->name.GetString();
            bool isKnown = false;
            for (const char* k : known)
                isKnown = isKnown || name == k;
            if (!isKnown)
                row.notes += (row.notes.empty() ? "" : " ") + formatCounter(name, m->value.GetDouble());
        }
        auto found = index.find(row.name);
        if (found != index.end()) {
            rows[found->second] = row; // the median comes after the single runs
        } else {
            index[row.name] = rows.size();
            rows.push_back(row);
        }
    }
}

// "sprites/ours/count:256/px:32" -> count 256, px 32.
bool spriteCase(const std::string& name, const std::string& side, int& count, int& px) {
    std::string prefix = "sprites/" + side + "/";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::sscanf(name.c_str() + prefix.size(), "count:%d/px:%d", &count, &px) == 2;
}

// The baseline's columns, filled only when a baseline was given.
bool withBaseline = false;

void printRow(const std::string& name, const std::string& time, const std::string& wall, const std::string& share,
              const std::string& perSprite, const std::string& ratio, const std::string& notes,
              const std::string& baseWall = "", const std::string& baseRatio = "") {
    std::printf("%-38s %9s %9s %9s %10s %9s", name.c_str(), time.c_str(), wall.c_str(), share.c_str(),
                perSprite.c_str(), ratio.c_str());
    if (withBaseline)
        std::printf(" %9s %9s", baseWall.c_str(), baseRatio.c_str());
    std::printf("  %s\n", notes.c_str());
}

std::string formatRatio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

std::string formatShare(double seconds) {
    char text[32];
    double percent = 100 * seconds / framePeriodSeconds;
    std::snprintf(text, sizeof text, percent < 0.01 ? "<0.01%%" : "%.3g%%", percent);
    return text;
}

// "sprites/crowd/sdl_opengl [2 cores]" -> our wall time over it, from "sprites/crowd/ours [2 cores]".
std::string crowdPeerRatio(const std::vector<Row>& rows, const std::map<std::string, size_t>& index, const Row& row) {
    const std::string prefix = "sprites/crowd/";
    if (row.name.compare(0, prefix.size(), prefix) != 0 || row.wallSeconds <= 0)
        return "";
    const size_t end = row.name.find_first_of(" /", prefix.size());
    const std::string side = row.name.substr(prefix.size(), end - prefix.size());
    if (side == "ours")
        return "";
    std::string ours = prefix + "ours" + (end == std::string::npos ? "" : row.name.substr(end));
    auto found = index.find(ours);
    if (found == index.end() || rows[found->second].failed)
        return "";
    return formatRatio(rows[found->second].wallSeconds / row.wallSeconds);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Row> rows, baseRows;
    std::map<std::string, size_t> index, baseIndex;
    std::vector<std::string> pending, coreModes = {""};
    std::string cores;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--pending" && i + 1 < argc) {
            pending.push_back(argv[++i]);
        } else if (arg == "--cores" && i + 1 < argc) {
            cores = argv[++i];
            coreModes.push_back(cores);
        } else if (arg == "--baseline" && i + 1 < argc) {
            readReport(argv[++i], cores, baseRows, baseIndex);
        } else {
            readReport(argv[i], cores, rows, index);
        }
    }
    withBaseline = !baseRows.empty();
    // The baseline's wall-clock time of a row and ours over it.
    auto baseline = [&](const Row& row, std::string& wall, std::string& ratio, std::string& notes) {
        auto found = baseIndex.find(row.name);
        if (found == baseIndex.end() || baseRows[found->second].failed)
            return;
        const Row& base = baseRows[found->second];
        if (!base.notes.empty())
            notes += " | baseline: " + base.notes;
        wall = formatTime(base.wallSeconds);
        if (base.wallSeconds > 0)
            ratio = formatRatio(row.wallSeconds / base.wallSeconds);
    };

    // Start-up from exec has starts of its own, counted apart.
    int repetitions = 1, starts = 0;
    for (const Row& row : rows) {
        int& count = row.name.compare(0, 13, "startup/exec/") == 0 ? starts : repetitions;
        count = row.repetitions > count ? row.repetitions : count;
    }
    std::printf("Median of %d run%s per iteration: CPU time (whole process for graphics), wall-clock time,\n"
                "the CPU time's share of the 1/70 s frame period, CPU time per sprite and its ratio to SFML's.\n",
                repetitions, repetitions == 1 ? "" : "s");
    if (starts > 0)
        std::printf("startup/exec rows: the median of %d starts, exec to the first frame shown.\n", starts);
    if (withBaseline)
        std::printf("Beside them the baseline tree's wall-clock time and ours over it (below 1: faster now).\n");
    for (size_t m = 1; m < coreModes.size(); m++)
        std::printf("Rows marked%s ran on %s only; the others on all cores.\n", coresMark(coreModes[m]).c_str(),
                    coreModes[m].c_str());
    std::printf("sprites/crowd rows: the crowd scene's sprites; the ratio column gives our wall time over that "
                "row's.\n");
    printRow("benchmark", "cpu", "wall", "of 1/70s", "per sprite", "ours/peer", "notes", "base wall", "wall/base");
    printRow(std::string(38, '-'), std::string(9, '-'), std::string(9, '-'), std::string(9, '-'), std::string(10, '-'),
             std::string(9, '-'), "-----", std::string(9, '-'), std::string(9, '-'));

    // Sprite times by size and count, per side, for the marginal rows.
    std::map<int, std::map<int, double>> ours, sfml;
    for (const Row& row : rows) {
        if (row.failed) {
            printRow(row.name, "error", "", "", "", "", row.notes);
            continue;
        }
        std::string perSprite, ratio;
        int count = 0, px = 0;
        if (spriteCase(row.name, "ours", count, px)) {
            ours[px][count] = row.seconds;
            perSprite = formatTime(row.seconds / count);
            auto peer = index.find("sprites/sfml/count:" + std::to_string(count) + "/px:" + std::to_string(px));
            if (peer != index.end() && !rows[peer->second].failed && rows[peer->second].seconds > 0)
                ratio = formatRatio(row.seconds / rows[peer->second].seconds);
        } else if (spriteCase(row.name, "sfml", count, px)) {
            sfml[px][count] = row.seconds;
            perSprite = formatTime(row.seconds / count);
        } else {
            ratio = crowdPeerRatio(rows, index, row);
        }
        // Start-up happens once: its wall-clock time is the figure, no share of a frame.
        const bool once = row.name.compare(0, 8, "startup/") == 0 || row.name.compare(0, 5, "loop/") == 0;
        std::string baseWall, baseRatio, notes = row.notes;
        baseline(row, baseWall, baseRatio, notes);
        printRow(row.name, formatTime(row.seconds), formatTime(row.wallSeconds), once ? "" : formatShare(row.seconds),
                 perSprite, ratio, notes, baseWall, baseRatio);
    }

    for (const auto& [px, byCount] : ours) {
        if (byCount.size() < 2 || !sfml.count(px) || sfml[px].size() < 2)
            continue;
        auto slope = [](const std::map<int, double>& times) {
            auto first = times.begin();
            auto last = std::prev(times.end());
            return (last->second - first->second) / (last->first - first->first);
        };
        const auto& first = byCount.begin()->first;
        const auto& last = std::prev(byCount.end())->first;
        double oursSlope = slope(byCount), sfmlSlope = slope(sfml[px]);
        std::string label = "px:" + std::to_string(px) + " one more sprite (" + std::to_string(first) + " to " +
                            std::to_string(last) + ")";
        printRow("sprites/ours/marginal/" + label.substr(0, label.find(' ')), "", "", "", formatTime(oursSlope),
                 sfmlSlope > 0 ? formatRatio(oursSlope / sfmlSlope) : "", label.substr(label.find(' ') + 1));
        printRow("sprites/sfml/marginal/" + label.substr(0, label.find(' ')), "", "", "", formatTime(sfmlSlope), "",
                 "");
    }
    // The closing figures: how far each program's heaviest whole frame is from its frame period.
    const struct {
        const char* program;
        double period; // seconds
        const char* periodText;
    } programs[] = {{"opengl", framePeriodSeconds, "1/70 s"}, {"dx12", 1.0 / 90.0, "1/90 s"}};
    // Rows of one core mode: those with its mark, or with none for all cores.
    auto inMode = [](const std::string& name, const std::string& mode) {
        return mode.empty() ? name.find(" [") == std::string::npos : endsWith(name, coresMark(mode));
    };
    for (const std::string& mode : coreModes)
        for (const auto& p : programs) {
            const std::string prefix = std::string("frame/") + p.program + "/";
            const Row* heaviest = nullptr;
            for (const Row& row : rows)
                if (!row.failed && row.name.compare(0, prefix.size(), prefix) == 0 && inMode(row.name, mode) &&
                    (!heaviest || row.seconds > heaviest->seconds))
                    heaviest = &row;
            if (!heaviest)
                continue;
            std::printf("%-38s heaviest frame %s cpu, %s wall: %.2f frame periods of %s cpu, %.2f wall (%s cpu %s)\n",
                        (prefix + "period" + coresMark(mode)).c_str(), formatTime(heaviest->seconds).c_str(),
                        formatTime(heaviest->wallSeconds).c_str(), heaviest->seconds / p.period, p.periodText,
                        heaviest->wallSeconds / p.period, formatTime(std::abs(heaviest->seconds - p.period)).c_str(),
                        heaviest->seconds > p.period ? "over" : "to spare");
        }
    // The Direct3D program's frames over the OpenGL program's, scene by scene, wall-clock time.
    // scene: the name after "frame/opengl/", its cores mark included.
    auto programRatio = [](const std::vector<Row>& from, const std::map<std::string, size_t>& at,
                           const std::string& scene) -> std::string {
        auto gl = at.find("frame/opengl/" + scene), dx = at.find("frame/dx12/" + scene);
        if (gl == at.end() || dx == at.end() || from[gl->second].failed || from[dx->second].failed ||
            from[gl->second].wallSeconds <= 0)
            return "";
        return formatRatio(from[dx->second].wallSeconds / from[gl->second].wallSeconds);
    };
    for (const Row& row : rows) {
        const std::string prefix = "frame/opengl/";
        if (row.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string scene = row.name.substr(prefix.size());
        const std::string now = programRatio(rows, index, scene);
        if (now.empty())
            continue;
        const std::string before = programRatio(baseRows, baseIndex, scene);
        std::printf("%-38s dx12/opengl wall %s%s\n", ("frame/" + scene).c_str(), now.c_str(),
                    before.empty() ? "" : (" (baseline " + before + ")").c_str());
    }
    for (const std::string& p : pending) {
        size_t colon = p.find(':');
        printRow(p.substr(0, colon), "pending", "", "", "", "",
                 colon == std::string::npos ? "" : p.substr(colon + 1 + (p.size() > colon + 1 && p[colon + 1] == ' ')));
    }
    return 0;
}
