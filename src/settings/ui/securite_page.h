#pragma once
// "Sécurité" (the application PIN and the sections locked on this device)
// and "Notifications" (the three reminder switches of the alerts).

#include "settings/ui/elements.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class SecuritePage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit SecuritePage(QWidget *parent = nullptr);

    // The 4-digit dialog: the typed code trimmed, none when cancelled.
    QCoro::Task<std::optional<QString>> demanderPin(QString titre);
    QCoro::Task<> activer();
    QCoro::Task<> desactiver();
    // The current code first, then the new one twice; the old code stays
    // until the new one is confirmed.
    QCoro::Task<> changer();
    // A section switch moved to valeur.
    QCoro::Task<> basculer(QString cle, QString libelle, bool valeur);

protected:
    void construire() override;

private:
    // The new code asked twice; none when cancelled or refused (the
    // refusal is shown).
    QCoro::Task<std::optional<QString>> nouveauCode();
    // Asks the current code; false when cancelled or wrong ("Code incorrect.").
    QCoro::Task<bool> codeActuel();
    // Asks a new code twice, then sets it in place of any old one.
    QCoro::Task<> definirNouveauCode();
    // The parts of the page, top to bottom, in column c of p.
    void cartePin(QVBoxLayout *c, QWidget *p);
    void rubriquesVerrouillees(QVBoxLayout *c, QWidget *p);
    void dejaEnPlace(QVBoxLayout *c, QWidget *p);
};

class NotificationsPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit NotificationsPage(QWidget *parent = nullptr);
    void choix(const QString &cle, bool valeur, const QString &titre, const QString &sousTitre);

protected:
    void construire() override;
};
