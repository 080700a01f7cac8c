// The savers: each output format is written by a subclass of ImgSaver.
// Auto_Saver picks one by the extension of the output file name.

#ifndef OUTPUT_IMG_SAVER_H_
#define OUTPUT_IMG_SAVER_H_

struct Settings;
class TrackTable;

class ImgSaver {
 public:
  virtual ~ImgSaver() = default;

  // Writes the image named by `settings.outputFileName`. True when the file
  // was written; prints its own messages otherwise.
  virtual bool save(const Settings& settings, const TrackTable& tracks) = 0;
};

// Chooses by the part after the last "." of the whole name: "udi", "adf" or
// "img" exactly, anything else (or no ".") gives UDI.
class Auto_Saver : public ImgSaver {
 public:
  bool save(const Settings& settings, const TrackTable& tracks) override;
};

class ADF_Saver : public ImgSaver {
 public:
  bool save(const Settings& settings, const TrackTable& tracks) override;
};

class IMG_Saver : public ImgSaver {
 public:
  bool save(const Settings& settings, const TrackTable& tracks) override;
};

#endif  // OUTPUT_IMG_SAVER_H_
