#include "encryption/PDLEncryption.h"

PDLEncryption::PDLEncryption() = default;

PDLEncryption::~PDLEncryption() = default;

void PDLEncryption::CopyFrom(const PDLEncryption&) {}
