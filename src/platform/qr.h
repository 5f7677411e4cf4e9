#pragma once
// QR codes made with libqrencode: the module matrix of a text.

#include <QByteArray>
#include <QList>
#include <optional>

struct MatriceQr
{
    int cote = 0; // modules per side (no quiet zone)
    QList<bool> modules = {}; // row by row, true for a dark module
    bool noir(int x, int y) const { return modules[y * cote + x]; }
};

// Error correction level M, byte mode, the smallest version that holds the
// data; nothing when the data is too long for a QR code. Throws Erreur when
// the library is missing from the device.
std::optional<MatriceQr> matriceQr(const QByteArray &donnees);
