// What a job's settings may not keep at rest. The settings of a secure job
// hold its pass code (item 431) in clear, and its user name (428) and job
// name (430) name the job held at the printer; a copy of the settings kept
// where others read it (a saved set in the machine's store, a printer's
// default settings in the spooler) keeps none of them. The job's own
// settings, which carry the pass code to the printer, keep them.
#pragma once

#include <cstddef>

#include "model/drvdevmode.h"

// Blanks the pass code, and the stored job's user and job names when the
// job type (item 413) is secure print, in a copy about to be stored.
void BlankJobSecrets(DRVDEVMODE* dm);
// The same on a DEVMODE of `bytes` bytes as an application passes one
// (its dmSize and dmDriverExtra): only one with this driver's whole
// private part is changed.
void BlankDevmodeJobSecrets(void* devmode, std::size_t bytes);
