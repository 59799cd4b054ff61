// MsDevmodeUsingReverseEngineering: the MS feature access used when the plug-in holds no
// IPrintCoreHelper. The core driver's private options are 16-bit words, or bits of words, at fixed
// offsets inside the core driver's private DEVMODE part, which lies right behind the public part;
// the PostScript core and the Unidrv core each have their own layout.
//
// The private part's size is the one it declares, capped by dmDriverExtra, and a word is touched
// only when all of its two bytes lie inside it.
#pragma once

#include "msdevmode/MsDevmodeBase.h"

#include <cstdint>
#include <span>

class MsDevmodeUsingReverseEngineering : public MsDevmodeBase {
public:
    // An offset that stands for a word the present core does not have; it never fits.
    static constexpr std::uint16_t kNoWord = 0xFFFF;

    // One option word of the Unidrv PCL drivers: the feature and its index from offset 48.
    struct OptionWord {
        int type;
        std::uint16_t indexOffset;
    };

    // Builds the base, finds the core driver's private part and the Unidrv option words, then thins
    // the rows. mode is kept as given (the system passes 3).
    MsDevmodeUsingReverseEngineering(HANDLE printer, DEVMODEW* devmode, std::size_t length, int mode);
    ~MsDevmodeUsingReverseEngineering() override;

    // Slot 1: the base's, then the private part of the new DEVMODE.
    bool SetDevmode(DEVMODEW* devmode, std::size_t length) override;
    // Slot 2: the feature from its private word, or from the public field.
    int GetMsFeatureValue(int type, int mode) override;
    // Slot 6: the feature into its private word, or into the public field.
    void SetMsFeatureValue(int type, int value, int mode) override;
    // Slot 7: every feature counts as offered.
    bool IsMsFeatureSupported(int type) override;

    // The word at offset in the private part, or with a mask 1 when a masked bit is set, else 0.
    // A word outside the part throws ExceptionMicrosoftPrivateDevmodeOffsetOutOfBounds.
    std::uint16_t GetMsPrivateDmFeatureValue_Helper(std::uint16_t offset, std::uint16_t mask) const;
    // Writes the word, or with a mask sets the masked bits for a non-zero value and clears them for
    // 0. A word outside the part throws as above.
    void SetMsPrivateDmFeatureValue_Helper(std::uint16_t offset, std::uint16_t mask, std::uint16_t value);
    // The whole word at the offset of the present core.
    std::uint16_t GetPrivateDmWordForCore(std::uint16_t postScriptOffset, std::uint16_t unidrvOffset) const;
    void SetPrivateDmWordForCore(std::uint16_t postScriptOffset, std::uint16_t unidrvOffset, std::uint16_t value);

    // Where the private part starts (from the start of the DEVMODE) and its usable size.
    std::size_t GetPrivatePartOffset() const { return privateOffset_; }
    std::uint16_t GetPrivatePartSize() const { return privateSize_; }
    // The access mode given at construction.
    int GetMode() const { return mode_; }
    // The Unidrv option words chosen for the driver (empty for the others).
    std::span<const OptionWord> GetOptionWords() const { return optionWords_; }

private:
    void LocatePrivatePart();
    // The option word of the type, or null.
    const OptionWord* FindOptionWord(int type) const;

    int mode_;
    std::size_t privateOffset_ = 0;
    std::uint16_t privateSize_ = 0;
    std::span<const OptionWord> optionWords_;
};
