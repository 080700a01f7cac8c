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
// The defaults were chosen by measuring sectors read from synthesized tracks
// (bench/pll_tuning.cc): noisy, off speed by up to 12%, warped by up to 18%
// within the revolution, with data records rewritten by drives off speed,
// and with intervals each off on their own. A slow phase judges each flux
// against a clock averaged over many, and reads jittery flux best; but
// where each interval errs on its own the errors add up in the phase, and a
// quick one reads best. The period follows slowly: no adjustment at all
// falls behind any change of speed. The band is wide since warps beyond
// 10% occur and cost nothing else measured.

#ifndef MFM_FLUX_PLL_H_
#define MFM_FLUX_PLL_H_

struct PllSettings {
  // Share of each interval's phase error taken into the cell's length,
  // relative to the cell (0 to 1).
  float periodAdjust = 0.01f;
  // Share of each interval's phase error taken out of the next interval,
  // moving the cell boundary towards the flux (0 to 1).
  float phaseAdjust = 0.6f;
  // How far the cell may move from nominal, as a share of it (0 to 0.5).
  float periodBand = 0.2f;
};

#endif  // MFM_FLUX_PLL_H_
