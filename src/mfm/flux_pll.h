// The settings of the phase-locked clock that MfmDecoder::convertFluxWithPll
// reads flux with, where the fixed window reads every interval against the
// same cell.
//
// The clock's cell starts at the window it is given (the nominal cell) and
// follows the flux: each interval that lands off a cell boundary moves the
// next boundary part of the way towards it (phase) and stretches or shrinks
// the cell a little (period). The cell never leaves a band around nominal,
// so a stretch without flux or full of noise cannot drag it away.
//
// The defaults were chosen by measuring synthesized tracks: clean, noisy,
// off speed, and warped (speed changing within the revolution).

#ifndef MFM_FLUX_PLL_H_
#define MFM_FLUX_PLL_H_

struct PllSettings {
  // Share of each interval's phase error taken into the cell's length,
  // relative to the cell (0 to 1).
  float periodAdjust = 0.05f;
  // Share of each interval's phase error taken out of the next interval,
  // moving the cell boundary towards the flux (0 to 1).
  float phaseAdjust = 0.6f;
  // How far the cell may move from nominal, as a share of it (0 to 0.5).
  float periodBand = 0.1f;
};

#endif  // MFM_FLUX_PLL_H_
