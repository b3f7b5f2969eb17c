#pragma once
// The [STAINS] section of a setup file: the stain set, the white, the compartment and tier
// thresholds, and how nuclei are found. Any setup file may carry it beside its other sections; the
// batch tool and the program read the same keys.
//
//   StainSet=H-DAB          a preset's name, or the user's name for the stains below
//   Stain1=Hematoxylin      name of stain 1 (1..3; Stain3 empty for a set of two)
//   Stain1Red=0.65          its vector (normalised when used)
//   Stain1Green=0.7
//   Stain1Blue=0.29
//   ScoredStain=2           1-based
//   White=fixed             or auto (estimated from each picture)
//   WhiteRed=255 ...        the fixed white
//   Compartment=nucleus     nucleus, nucleus_max, cell, cytoplasm or membrane
//   Tiers=3                 3 or 1 (a single threshold)
//   Threshold1=0.2 ...
//   NucleusUnit=auto        the sizes below in micrometres where the picture's pixel size is
//                           known, else taken at 0.5 micrometres per pixel; px: in pixels
//                           whatever the picture; um: in micrometres, a picture without a
//                           pixel size refused
//   BackgroundRadius=7.5, Smoothing=0.75, NucleusThreshold=otsu (or an optical density),
//   MarkerDistance=1, MinArea=6.25, MaxArea=250, MinHematoxylin=0.05, CellGrowth=2.5
//                           (in pixels the defaults are 15, 1.5, 2, 25, 1000 and 5)
//   MembraneBand=1          the membrane's band, in the nuclei's unit; MembranePositive=0.1 (the
//   MembranePositive=0.1    staining threshold, OD), MembranePartial=0.1 and MembraneComplete=0.9
//   ...                     (the shares of the border of a stained and of a complete membrane),
//                           MembraneIntense=0.6 (the OD of an intense one); written when the
//                           compartment is membrane or they differ from these defaults
//
// A key left out takes its default (the named preset's stains, when the stain keys are left out;
// the unit's sizes). A section without NucleusUnit that gives sizes of its own means pixels, as
// files written before the unit was kept did.
// Numbers are written with a decimal point, in their shortest form that reads back exactly, and
// read with a point or a comma, in any locale.
#include "core/base/ini_profile.h"
#include "core/stain/stain_measurement.h"

#include <string>
#include <vector>

namespace tintara {

inline constexpr const char* kStainsSection = "STAINS";

// The keys and values of the section, in the order above.
std::vector<ProfileWrite> StainSetupWrites(const StainSetup& setup);

// Writes the section into the file (creating it, keeping its other sections); false with the reason
// when the setup is refused or the file cannot be written.
bool WriteStainSetup(const StainSetup& setup, const std::string& path, std::string& error);

bool HasStainSection(const IniDocument& document);

// Reads the section. False, with the reason naming the key, when it is missing or a value cannot be
// used; setup is then left as it was.
bool ReadStainSetup(const IniDocument& document, StainSetup& setup, std::string& error);
bool ReadStainSetupFile(const std::string& path, StainSetup& setup, std::string& error);

} // namespace tintara
