// Whole jobs through the print host as a user runs it (pxlprint, a process
// a job) beside Ghostscript's PCL XL colour device (gs -sDEVICE=pxlcolor
// -r600) printing the same pages described in PostScript, in one run:
//   text         40 lines of 11 pt text (about 2,000 characters) in a
//                Helvetica-like face (Liberation Sans; Ghostscript's
//                Helvetica)
//   photo        the same lines over a 1200 x 900 photograph at 480 x 360 pt,
//                the same JPEG on every page
//   photos-jpeg  the same with ten different photographs, one a page in
//   photos-png   turn, as JPEG files or as PNG files
//   camera-jpeg  the lines over one 12-megapixel camera picture (4000 x 3000)
//   camera-png   in the same box (600 dpi), as a JPEG and as a PNG
// the first four as 1, 10 and 100 pages (text also as 300: a long report,
// where the fixed cost weighs little), the camera picture on one page;
// for the print host with the printer's defaults and with the job settings
// that make it small (fonts=job for text, jpeg=1 for pictures).
// Ghostscript reads the same compressed pixels: a JPEG through its DCT
// filter, a PNG's image data through its Flate filter with the PNG
// predictors.
//
// At the end a table gives each job's bytes, median wall time, the host's
// median processor time and peak memory, and the bytes, time and memory as
// ratios to Ghostscript's, beside the goal where the job has one. A second
// table gives what a page costs: the slope of the processor time over all
// runs of the kind's jobs of every page count (least squares, with its standard
// error), for both programs, their ratio only when both slopes stand clear
// of their errors. A third gives the memory the pictures take: the peak
// resident set of a picture job over that of the text job of as many pages,
// as a multiple of one picture's bits (a 24-bit DIB).
//
// Ghostscript is found on the PATH (`make bench` installs it); without it
// the print host's rows are measured alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "image_writer.h"
#include "median_reporter.h"

extern char** environ;

namespace {

constexpr int kLines = 40;
constexpr double kPageHeight = 842;  // A4, points
constexpr double kLeft = 57, kTop = 72, kLeading = 15.6;
constexpr int kPhotoWidth = 1200, kPhotoHeight = 900;
constexpr int kCameraWidth = 4000, kCameraHeight = 3000;
constexpr int kDifferentPhotos = 10;
constexpr double kPhotoLeft = 57, kPhotoTop = 220, kPhotoBoxWidth = 480, kPhotoBoxHeight = 360;

std::string g_folder;      // the run's files and the host's state folder
std::string g_ghostscript;  // empty: not installed

// Forty lines of about fifty characters, the same on every page.
std::vector<std::string> PageLines() {
  static const char* const kWords[] = {"quarterly", "revenue", "grew",   "in",     "every",   "region",
                                       "while",     "costs",   "stayed", "flat",   "against", "the",
                                       "plan",      "and",     "orders", "for",    "printers", "rose"};
  std::vector<std::string> lines;
  size_t w = 0;
  for (int i = 0; i < kLines; ++i) {
    std::string line = std::to_string(i + 1) + ".";
    while (line.size() < 48) line += std::string(" ") + kWords[w++ % std::size(kWords)];
    lines.push_back(line);
  }
  return lines;
}

// A photograph-like picture, as rows of red, green, blue: smooth light over
// the frame, a hill's edge and fine grain, as a camera gives. Each scene
// number lights and cuts the frame its own way; scene 0 is the photo jobs'
// picture.
std::vector<std::vector<uint8_t>> Scene(int scene, int width, int height) {
  std::vector<std::vector<uint8_t>> rows(size_t(height), std::vector<uint8_t>(size_t(width) * 3));
  unsigned seed = 12345u + 7919u * unsigned(scene);
  const double turn = 0.6 * scene, ridge = 0.6 + 0.03 * (scene % 5), waves = 9 + scene;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = int(seed >> 29) - 4;
      const double u = double(x) / width, v = double(y) / height;
      const double sky = 0.5 + 0.5 * std::sin(6 * u + 3 * v + turn);
      const double hill = v > ridge + 0.1 * std::sin(waves * u + turn) ? 1.0 : 0.0;
      const int r = int(200 * sky * (1 - hill) + (60 + 8 * scene) * hill + 40 * u) + grain;
      const int g = int(170 * sky * (1 - hill) + 140 * hill + 30 * v) + grain;
      const int b = int(230 * (1 - hill) * (0.6 + 0.4 * sky) + (50 + 5 * scene) * hill) + grain;
      uint8_t* p = &rows[size_t(y)][size_t(x) * 3];
      p[0] = uint8_t(std::clamp(r, 0, 255));
      p[1] = uint8_t(std::clamp(g, 0, 255));
      p[2] = uint8_t(std::clamp(b, 0, 255));
    }
  }
  return rows;
}

// A picture file as each program is given it: the host reads the file, the
// PostScript reads its compressed pixels through a filter. A JPEG is at
// quality 90; a PNG is 8-bit RGB as libpng writes it by default, and beside
// it, for Ghostscript, the file's image data (its IDAT chunks joined: one
// zlib stream of rows that each begin with their PNG filter byte).
struct Picture {
  std::string path;
  std::string dataSource;  // PostScript giving the image's samples
  int width = 0, height = 0;
  int scene = 0;
  bool png = false;
};

std::string Ps(const std::string& path) { return "(" + path + ") (r) file"; }

Picture JpegPicture(const std::string& name, int scene, int width, int height) {
  const std::string path = g_folder + "/" + name + ".jpg";
  return {path, Ps(path) + " /DCTDecode filter", width, height, scene, false};
}

std::string ImageDataPath(const Picture& pic) { return pic.path.substr(0, pic.path.size() - 4) + ".zlib"; }

Picture PngPicture(const std::string& name, int scene, int width, int height) {
  Picture pic{g_folder + "/" + name + ".png", "", width, height, scene, true};
  pic.dataSource = Ps(ImageDataPath(pic)) + " << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
                   std::to_string(width) + " >> /FlateDecode filter";
  return pic;
}

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool WritePicture(const Picture& pic) {
  const auto rows = Scene(pic.scene, pic.width, pic.height);
  if (!pic.png) return imagewriter::WriteJpeg(pic.path, pic.width, pic.height, 3, rows, 90);
  if (!imagewriter::WritePng(pic.path, pic.width, pic.height, PNG_COLOR_TYPE_RGB, 8, rows)) return false;
  std::ifstream in(pic.path, std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
  std::ofstream out(ImageDataPath(pic), std::ios::binary);
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian32(&file[at]);
    if (at + 12 + length > file.size()) return false;
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) out.write(reinterpret_cast<const char*>(&file[at + 8]), length);
    at += 12 + length;
  }
  return bool(out);
}

// The print host's document of `pages` pages, page p showing picture p of
// `pictures` (in turn; none for text).
std::string HostDocument(int pages, const std::vector<Picture>& pictures) {
  std::string doc = "document \"Benchmark\"\n";
  const std::vector<std::string> lines = PageLines();
  for (int p = 0; p < pages; ++p) {
    doc += "page paper=a4\n";
    if (!pictures.empty()) {
      doc += "image \"" + pictures[size_t(p) % pictures.size()].path + "\" " + std::to_string(kPhotoLeft) + " " +
             std::to_string(kPhotoTop) + " " + std::to_string(kPhotoBoxWidth) + " " +
             std::to_string(kPhotoBoxHeight) + "\n";
    }
    doc += "font \"Liberation Sans\" 11\n";
    for (int i = 0; i < kLines; ++i) {
      doc += "text " + std::to_string(kLeft) + " " + std::to_string(kTop + i * kLeading) + " \"" + lines[size_t(i)] +
             "\"\n";
    }
  }
  return doc;
}

// The same pages in PostScript for Ghostscript (y up from the bottom).
std::string PostScript(int pages, const std::vector<Picture>& pictures) {
  std::string ps = "%!PS-Adobe-3.0\n<< /PageSize [595 842] >> setpagedevice\n";
  const std::vector<std::string> lines = PageLines();
  for (int p = 0; p < pages; ++p) {
    if (!pictures.empty()) {
      const Picture& pic = pictures[size_t(p) % pictures.size()];
      const std::string w = std::to_string(pic.width), h = std::to_string(pic.height);
      ps += "gsave " + std::to_string(kPhotoLeft) + " " + std::to_string(kPageHeight - kPhotoTop - kPhotoBoxHeight) +
            " translate " + std::to_string(kPhotoBoxWidth) + " " + std::to_string(kPhotoBoxHeight) +
            " scale /DeviceRGB setcolorspace\n<< /ImageType 1 /Width " + w + " /Height " + h +
            " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h +
            "] /DataSource " + pic.dataSource + " >> image grestore\n";
    }
    ps += "/Helvetica findfont 11 scalefont setfont\n";
    for (int i = 0; i < kLines; ++i) {
      ps += std::to_string(kLeft) + " " + std::to_string(kPageHeight - kTop - i * kLeading) + " moveto (" +
            lines[size_t(i)] + ") show\n";
    }
    ps += "showpage\n";
  }
  return ps;
}

// What the operating system counted for a finished child process.
struct Usage {
  double cpuSeconds = 0;  // user and system time
  long peakKib = 0;       // largest resident set
};

// Runs a program with its output on /dev/null; true when it exits with 0.
bool Run(const std::vector<std::string>& args, Usage* usage = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) != pid) return false;
  if (usage) {
    usage->cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                        double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    usage->peakKib = ru.ru_maxrss;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint64_t FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = g_folder + "/" + name;
  std::ofstream(path) << text;
  return path;
}

std::map<std::string, std::uint64_t> g_bytes;  // of each benchmark's job
std::map<std::string, std::vector<Usage>> g_usage;  // of each benchmark's runs

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median processor time of a benchmark's runs, in seconds.
double MedianCpu(const std::string& name) {
  std::vector<double> v;
  for (const Usage& u : g_usage[name]) v.push_back(u.cpuSeconds);
  return Median(v);
}

// The largest peak resident set of a benchmark's runs, in KiB; 0 when none ran.
long PeakKib(const std::string& name) {
  long peak = 0;
  for (const Usage& u : g_usage[name]) peak = std::max(peak, u.peakKib);
  return peak;
}

// The processor time a page adds: the least-squares slope of every run's
// time over its job's pages, with the slope's standard error. NAN when
// fewer than three runs or one page count ran.
struct Slope {
  double perPage = NAN, error = NAN;
  // Whether the slope stands clear of its error (twice it), so that a ratio
  // of two slopes means something.
  bool clear() const { return perPage > 0 && perPage > 2 * error; }
};

Slope CpuSlope(const std::map<int, std::string>& jobs) {
  std::vector<std::pair<double, double>> points;  // pages, seconds
  for (const auto& [pages, name] : jobs) {
    for (const Usage& u : g_usage[name]) points.emplace_back(double(pages), u.cpuSeconds);
  }
  const double n = double(points.size());
  if (points.size() < 3) return {};
  double mx = 0, my = 0;
  for (const auto& [x, y] : points) mx += x / n, my += y / n;
  double sxx = 0, sxy = 0;
  for (const auto& [x, y] : points) sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
  if (sxx <= 0) return {};
  Slope s;
  s.perPage = sxy / sxx;
  double sse = 0;
  for (const auto& [x, y] : points) {
    const double e = y - (my + s.perPage * (x - mx));
    sse += e * e;
  }
  s.error = std::sqrt(sse / (n - 2) / sxx);
  return s;
}

void Measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& command,
             const std::string& output) {
  for (auto _ : state) {
    // Each job writes a new file, as a first print to a name does: neither
    // program pays for replacing the last run's file, and no run shares the
    // disk with the writing back of an earlier run's hundreds of megabytes.
    ::unlink(output.c_str());
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Run(command, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("the job failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    g_usage[name].push_back(usage);
  }
  g_bytes[name] = FileBytes(output);
  state.counters["bytes"] = double(g_bytes[name]);
  ::unlink(output.c_str());
}

// A kind of job: its pictures and the page counts and settings it runs with.
struct Kind {
  std::string name;
  std::vector<Picture> pictures;  // shown in turn, one a page; none for text
  std::vector<int> pages;
  std::string smallSettings;  // the host's settings that make the job small
  double timeGoal = NAN;      // the time over Ghostscript's the host should keep to
  double memoryGoal = NAN;    // the same for peak memory
};

struct Row {
  const Kind* kind;
  int pages;
  std::string settings;  // the host's command-line settings; empty: the printer's defaults
  std::string host, peer;  // benchmark names
};

std::vector<Row> Register(const std::vector<Kind>& kinds) {
  std::vector<Row> rows;
  for (const Kind& kind : kinds) {
    for (int pages : kind.pages) {
      const std::string tag = kind.name + "/" + std::to_string(pages);
      const std::string file = kind.name + std::to_string(pages);
      const std::string doc = WriteText(file + ".doc", HostDocument(pages, kind.pictures));
      const std::string ps = WriteText(file + ".ps", PostScript(pages, kind.pictures));
      // One page's cost comes from the slope over the page counts, and a
      // text job's time is near the machine's noise: more runs of the short
      // jobs steady them. A hundred photographs take seconds a run.
      const int repetitions = pages >= 100 && !kind.pictures.empty() ? 3 : kind.pages.size() == 1 ? 5 : 11;
      const std::string peer = "BM_Ghostscript/" + tag;
      if (!g_ghostscript.empty()) {
        const std::string out = g_folder + "/gs-" + file + ".pxl";
        const std::vector<std::string> command = {g_ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                                  "--permit-file-read=" + g_folder + "/", "-sDEVICE=pxlcolor",
                                                  "-r600", "-sOutputFile=" + out, ps};
        benchmark::RegisterBenchmark(peer.c_str(), [=](benchmark::State& s) { Measure(s, peer, command, out); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions);
      }
      for (const std::string& settings : {std::string(), kind.smallSettings}) {
        const std::string name = "BM_PrintHost/" + tag + (settings.empty() ? "" : "/" + settings);
        const std::string out = g_folder + "/host-" + file + (settings.empty() ? "" : "-small") + ".pxl";
        std::vector<std::string> command = {PXLPRINT_PATH, "--document", doc, "--output", out};
        if (!settings.empty()) {
          const size_t eq = settings.find('=');
          command.push_back("--" + settings.substr(0, eq));
          command.push_back(settings.substr(eq + 1));
        }
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Measure(s, name, command, out); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions);
        rows.push_back(Row{&kind, pages, settings, name, peer});
      }
    }
  }
  return rows;
}

std::string FindGhostscript() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/gs";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return {};
}

// A goal as "<= 0.70", or "-" for none.
std::string Goal(double goal) {
  if (std::isnan(goal)) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "<=%.2f", goal);
  return text;
}

// The goals of the print host's jobs against Ghostscript's: one page of
// text 0.3 of its time, 300 pages 0.4; a picture on every page 0.5, ten
// different ones (one a page) 0.7; a camera picture 1.0 of the time and 1.5
// of the memory.
// The goals hold for the printer's defaults.
double TimeGoal(const Row& row) {
  if (!row.settings.empty()) return NAN;
  if (row.kind->name == "text") return row.pages == 1 ? 0.3 : row.pages == 300 ? 0.4 : NAN;
  if (row.kind->name == "photo") return row.pages > 1 ? 0.5 : NAN;
  return row.kind->timeGoal;
}

void PrintJobs(const std::vector<Row>& rows, const pxlbench::MedianReporter& reporter) {
  std::printf("\n%-26s %11s %9s %9s %9s %11s %9s %9s %7s %7s %7s %7s %7s\n", "job (pages, settings)",
              "host bytes", "host ms", "host cpu", "host KiB", "gs bytes", "gs ms", "gs KiB", "bytes x", "time x",
              "goal", "KiB x", "goal");
  for (const Row& row : rows) {
    const std::string label =
        row.kind->name + " " + std::to_string(row.pages) + (row.settings.empty() ? "" : " " + row.settings);
    const auto ours = reporter.median(row.host, pxlbench::MedianReporter::kReal);
    const auto theirs = reporter.median(row.peer, pxlbench::MedianReporter::kReal);
    const double hostBytes = double(g_bytes[row.host]), gsBytes = double(g_bytes[row.peer]);
    std::printf("%-26s %11.0f %9.1f %9.1f %9ld", label.c_str(), hostBytes, ours ? *ours * 1000 : NAN,
                MedianCpu(row.host) * 1000, PeakKib(row.host));
    const double memoryGoal = row.settings.empty() ? row.kind->memoryGoal : NAN;
    if (theirs && gsBytes > 0 && ours) {
      std::printf(" %11.0f %9.1f %9ld %7.2f %7.2f %7s %7.2f %7s\n", gsBytes, *theirs * 1000, PeakKib(row.peer),
                  hostBytes / gsBytes, *ours / *theirs, Goal(TimeGoal(row)).c_str(),
                  double(PeakKib(row.host)) / double(std::max(1L, PeakKib(row.peer))), Goal(memoryGoal).c_str());
    } else {
      std::printf(" %11s %9s %9s %7s %7s %7s %7s %7s\n", "-", "-", "-", "-", "-", Goal(TimeGoal(row)).c_str(), "-",
                  Goal(memoryGoal).c_str());
    }
  }
}

// The benchmark names of the jobs of one kind and settings, by pages.
std::map<int, std::string> JobsOf(const std::vector<Row>& rows, const Row& like, bool peer) {
  std::map<int, std::string> at;
  for (const Row& other : rows) {
    if (other.kind == like.kind && other.settings == like.settings) at[other.pages] = peer ? other.peer : other.host;
  }
  return at;
}

void PrintPageCosts(const std::vector<Row>& rows) {
  std::printf("\n%-26s %16s %16s %8s %7s\n", "a page's cpu (settings)", "host ms/page", "gs ms/page", "time x",
              "goal");
  for (const Row& row : rows) {
    if (row.pages != row.kind->pages.front() || row.kind->pages.size() < 2) continue;
    const Slope host = CpuSlope(JobsOf(rows, row, false));
    const Slope gs = g_ghostscript.empty() ? Slope{} : CpuSlope(JobsOf(rows, row, true));
    const std::string label = row.kind->name + (row.settings.empty() ? "" : " " + row.settings);
    char hostText[32], gsText[32], ratio[16] = "-";
    std::snprintf(hostText, sizeof hostText, "%.2f +- %.2f", host.perPage * 1000, host.error * 1000);
    std::snprintf(gsText, sizeof gsText, "%.2f +- %.2f", gs.perPage * 1000, gs.error * 1000);
    if (host.clear() && gs.clear()) std::snprintf(ratio, sizeof ratio, "%.2f", host.perPage / gs.perPage);
    Row many = row;
    many.pages = row.kind->pages.back();
    std::printf("%-26s %16s %16s %8s %7s\n", label.c_str(), hostText, std::isnan(gs.perPage) ? "-" : gsText, ratio,
                Goal(TimeGoal(many)).c_str());
  }
}

void PrintPictureMemory(const std::vector<Row>& rows, const std::vector<Kind>& kinds) {
  const Kind& text = kinds.front();
  std::printf("\n%-26s %12s %12s %12s %12s %7s\n", "pictures' memory", "picture KiB", "over text 1", "over text 10",
              "over text 100", "goal");
  for (const Row& row : rows) {
    if (row.kind->pictures.empty() || !row.settings.empty() || row.pages != row.kind->pages.front()) continue;
    const Picture& pic = row.kind->pictures.front();
    const double pictureKib = double((pic.width * 3 + 3) / 4 * 4) * pic.height / 1024;
    std::printf("%-26s %12.0f", row.kind->name.c_str(), pictureKib);
    for (int pages : {1, 10, 100}) {
      std::string host, base;
      for (const Row& other : rows) {
        if (other.settings.empty() && other.pages == pages && other.kind == row.kind) host = other.host;
        if (other.settings.empty() && other.pages == pages && other.kind == &text) base = other.host;
      }
      if (host.empty() || base.empty() || PeakKib(host) == 0 || PeakKib(base) == 0) {
        std::printf(" %12s", "-");
      } else {
        std::printf(" %12.2f", double(PeakKib(host) - PeakKib(base)) / pictureKib);
      }
    }
    // A picture job's memory: one picture's bits and a tenth more, whatever
    // the pages; the camera picture's goal is against Ghostscript's (above).
    std::printf(" %7s\n", row.kind->name.rfind("photo", 0) == 0 ? Goal(1.10).c_str() : "-");
  }
}

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/pxl-print-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  g_folder = folder;
  // The host sets the sample printer up in its state folder at its first job.
  ::setenv("PXL_STATE_DIR", (g_folder + "/state").c_str(), 1);
  g_ghostscript = FindGhostscript();

  std::vector<Kind> kinds(6);
  kinds[0] = {"text", {}, {1, 10, 100, 300}, "fonts=job"};
  kinds[1] = {"photo", {JpegPicture("photo", 0, kPhotoWidth, kPhotoHeight)}, {1, 10, 100}, "jpeg=1"};
  kinds[2] = {"photos-jpeg", {}, {1, 10, 100}, "jpeg=1", 0.7};
  kinds[3] = {"photos-png", {}, {1, 10, 100}, "jpeg=1", 0.7};
  for (int i = 0; i < kDifferentPhotos; ++i) {
    const std::string name = "photo-" + std::to_string(i);
    kinds[2].pictures.push_back(JpegPicture(name, i, kPhotoWidth, kPhotoHeight));
    kinds[3].pictures.push_back(PngPicture(name, i, kPhotoWidth, kPhotoHeight));
  }
  kinds[4] = {"camera-jpeg", {JpegPicture("camera", 3, kCameraWidth, kCameraHeight)}, {1}, "jpeg=1", 1.0, 1.5};
  kinds[5] = {"camera-png", {PngPicture("camera", 3, kCameraWidth, kCameraHeight)}, {1}, "jpeg=1", 1.0, 1.5};
  // The pictures are made in a process of their own: a job started from
  // this one begins with this process's resident high-water mark as its
  // own (posix_spawn shares the memory until the program is loaded), which
  // the camera picture's rows would otherwise raise above a whole job's.
  const pid_t writer = ::fork();
  if (writer < 0) return 1;
  if (writer == 0) {
    for (const Kind& kind : kinds) {
      for (const Picture& pic : kind.pictures) {
        if (!WritePicture(pic)) ::_exit(1);
      }
    }
    ::_exit(0);
  }
  int written = 0;
  if (::waitpid(writer, &written, 0) != writer || !WIFEXITED(written) || WEXITSTATUS(written) != 0) return 1;
  // One job beforehand, so that no measured job sets the printer up.
  Run({PXLPRINT_PATH, "--document", WriteText("warm.doc", HostDocument(1, {})), "--output", g_folder + "/warm.pxl"});

  const std::vector<Row> rows = Register(kinds);
  // The runs of every job are interleaved, so that a change of the
  // machine's load during the run weighs on the print host's jobs and
  // Ghostscript's alike (a flag given on the command line still decides).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  pxlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  PrintJobs(rows, reporter);
  PrintPageCosts(rows);
  PrintPictureMemory(rows, kinds);
  if (g_ghostscript.empty()) std::printf("(Ghostscript is not installed: `make bench` installs it)\n");
  // PXL_BENCH_KEEP=1 keeps the run's documents and jobs, to profile a job
  // outside the benchmark.
  if (const char* keep = std::getenv("PXL_BENCH_KEEP"); keep && *keep == '1') {
    std::printf("(the run's files are kept in %s)\n", g_folder.c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  }
  return 0;
}
