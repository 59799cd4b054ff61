// The library's CWmUtil: the JPEG encoder over libjpeg (baseline, from rows handed over one at a
// time) and the byte codecs.
#pragma once

#include "t2rnut/CWmUtil.h"

#include <memory>

std::unique_ptr<CWmUtil> CreateWmUtilImpl();
