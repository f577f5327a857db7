//===- AnalyzedLoops.h - Loop nests already analysed in this run ---------===//
//
// A later input entry that names a loop of a nest already analysed in the
// same configuration run is skipped. This record remembers, per file and
// function, the shape of every analysed nest as a tree of header lines.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_ANALYZEDLOOPS_H
#define MIRZEL_DRIVER_ANALYZEDLOOPS_H

#include <map>
#include <string>
#include <vector>

namespace mirzel {
namespace LLVMPreprocessing {
struct MyLoopInfo;
} // namespace LLVMPreprocessing

class AnalyzedLoops {
public:
  /// The shape of one loop nest: its header line and its nested loops.
  class MinimalLoopInfo {
  public:
    /// Copies the tree below Loops (the nested loops of the loop at Line).
    MinimalLoopInfo(unsigned Line,
                    std::vector<LLVMPreprocessing::MyLoopInfo *> const &Loops);
    ~MinimalLoopInfo();
    MinimalLoopInfo(MinimalLoopInfo const &) = delete;
    MinimalLoopInfo &operator=(MinimalLoopInfo const &) = delete;

    /// Whether Line is the header line of this loop or of one nested in it.
    bool contains(unsigned Line) const;

    unsigned line;
    /// Nested loops in the catalogue's order; owned.
    std::vector<MinimalLoopInfo *> subLoops;
    /// 1 when made; raised each time an entry is skipped because of it.
    int count = 1;
  };

  /// The nests analysed in one function, in the order of analysis.
  class MethodLoopInfo {
  public:
    MethodLoopInfo() = default;
    ~MethodLoopInfo();
    MethodLoopInfo(MethodLoopInfo const &) = delete;
    MethodLoopInfo &operator=(MethodLoopInfo const &) = delete;

    /// Owned.
    std::vector<MinimalLoopInfo *> loops;
  };

  AnalyzedLoops() = default;
  ~AnalyzedLoops();
  AnalyzedLoops(AnalyzedLoops const &) = delete;
  AnalyzedLoops &operator=(AnalyzedLoops const &) = delete;

  /// The nests of Function in File, made empty on first request.
  MethodLoopInfo &get(std::string const &File, std::string const &Function);

  /// File name to function name to the function's nests; owned.
  std::map<std::string, std::map<std::string, MethodLoopInfo *> *> files;
};

} // namespace mirzel

#endif // MIRZEL_DRIVER_ANALYZEDLOOPS_H
