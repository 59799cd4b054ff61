#include "renps/jpeg/PSJpeg.h"

PSJpeg::PSJpeg() = default;

PSJpeg::~PSJpeg() = default;
