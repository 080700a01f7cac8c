// A KryoFlux stream set: one stream file per track side, named
// <prefix>NN.S.raw for cylinder NN and side S ("track00.0.raw" ...
// "track79.1.raw"), given as the files themselves or as the directory that
// holds them. Files are only listed when the set is opened; each is read
// when its side is.
#ifndef TOOLS_FLUX_KRYOFLUX_SET_H_
#define TOOLS_FLUX_KRYOFLUX_SET_H_

#include <string>
#include <vector>

#include "flux/flux_source.h"

namespace brantor_tools {

// The track side a stream file's name gives (the case of ".raw" does not
// matter); false when the name does not end in NN.S.raw with S 0 or 1.
bool parseKryoFluxName(const std::string& fileName, FluxSide& side);
// Whether a set's directory is read for this file: a stream file's name.
bool isKryoFluxStreamName(const std::string& fileName);

class KryoFluxSet : public FluxSource {
 public:
  // Each path is a stream file, or a directory whose files of such names
  // (one level down; other names are passed over) all belong to the set.
  // Prints what is wrong and returns false when a path cannot be listed, a
  // file given by name is not named NN.S.raw, nothing is found, two files
  // name the same track side, or two names are one file.
  bool open(const std::vector<std::string>& paths);

  const std::vector<FluxSide>& sides() const override { return sides_; }
  // Reads and decodes the side's file (see decodeKryoFluxStream), into a
  // buffer of the calling thread's own: safe on several threads at once.
  bool readSide(size_t index, FluxTimeline& out) const override;
  const std::string& name() const override { return name_; }

  // The file that holds side `index`.
  const std::string& pathOf(size_t index) const { return paths_.at(index); }

 private:
  std::string name_;
  std::vector<FluxSide> sides_;
  std::vector<std::string> paths_;
};

}  // namespace brantor_tools

#endif  // TOOLS_FLUX_KRYOFLUX_SET_H_
