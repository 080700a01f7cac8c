// Reads a UDI track the way strict controller emulations do (this follows
// read_id(), read_datamark() and the data phase of Fuse's FD1793 model in
// its wd_fdc.c), byte for byte, so that what passes here is what they read.
//
// From the index, for one revolution, an ID is three A1 bytes flagged as sync
// followed by an unflagged FE, found by a scan that takes four bytes at a
// time once it meets a flagged A1: a run of four flagged A1 before FE hides
// the ID. After an ID with a good CRC, READ SECTOR looks for the data mark
// right behind the ID's CRC: unflagged 4E bytes, then unflagged 00 bytes, 41
// at most in all, then three flagged A1 and an unflagged F8 to FB. Any other byte
// there, or a flagged byte among the data, ends the command with "record not
// found". Reads wrap from the track's end to its start, as the disk turns.
#ifndef TOOLS_UDI_STRICT_READER_H_
#define TOOLS_UDI_STRICT_READER_H_

#include <vector>

#include "udi/udi_image.h"
#include "udi/udi_records.h"

namespace brantor_tools {

// Every ID found, in the order found, each good one followed by its data
// record, or marked dataNotFound when READ SECTOR would not find it.
std::vector<UdiRecord> readAsStrictController(const UdiTrack& track);

}  // namespace brantor_tools

#endif  // TOOLS_UDI_STRICT_READER_H_
