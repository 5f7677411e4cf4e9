#pragma once
// The settings screen and the small pieces of it other pages show: the
// account header of the home page, an organisation's name line and the
// maker's logo.

#include "base/json.h"
#include "platform/ui/navigation.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

class ParametresPage : public ui::Page
{
    Q_OBJECT
public:
    explicit ParametresPage(QWidget *parent = nullptr);
    void reconstruire() override;
    // "Thème … · texte … · animations oui|non".
    static QString resumeAffichage();

private:
    void construire();
};

// The signed-in account: initial in a circle, name, and for an account
// made by an invitation code the line that says it is tied to this device.
class EnteteCompte : public QFrame
{
    Q_OBJECT
public:
    explicit EnteteCompte(QWidget *parent = nullptr);
};

namespace parametres {
// The maker's logo inside a square of taille logical pixels.
QPixmap logoVelmor(int taille);
} // namespace parametres

// The organisation's name on at most maxLignes lines, with an ellipsis.
QLabel *ligneNomOrg(const Json &org, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLignes = 1,
                    const QFont &style = QFont(), QWidget *parent = nullptr);
