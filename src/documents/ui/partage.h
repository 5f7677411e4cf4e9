#pragma once
// The share sheet: the one way a document leaves the application. It offers
// printing, saving as PDF or as a workbook, an SMS or an e-mail to the
// member, copying the text and, for an archivable document, noting that it
// was handed over; it stays open so that several channels can be used in
// turn. An archivable document is marked as sent with a channel only once
// that channel's action completed.

#include "documents/recu.h"
#include "platform/ui/dialogues.h"

#include <QPushButton>
#include <functional>
#include <optional>

class QFrame;

namespace ui {
class ZoneMessages;
}

namespace recu {

// Opens the sheet over the calling page and completes when it is closed.
// Raises nothing: a failing channel is shown inside the sheet. entete is
// the caller's confirmation, shown as a banner above the title.
QCoro::Task<> partagerDoc(QWidget *contexte, DocNuvra doc, std::optional<QString> entete = {});

// The bar at the bottom of a page whose report is printed or shared (the
// meeting's, the closing's): its one filled button, hidden until the page
// shows data; Ctrl+P presses it while it is shown and enabled.
struct BarreRapport
{
    QFrame *barre = nullptr;
    QPushButton *bouton = nullptr;
};
BarreRapport barreRapport(QWidget *page, const QString &nom, const QString &texte, std::function<void()> action);

// Hands lien to the URL launcher; true when an application took it. When
// none did and contexte is still shown, says so there. Never raises.
QCoro::Task<bool> _ouvrir(QWidget *contexte, QString lien);

} // namespace recu

// One option of the sheet: icon, title and subtitle, a button that the
// keyboard reaches (Tab, Enter).
class OptionFeuille : public QPushButton
{
    Q_OBJECT
public:
    OptionFeuille(const QString &canal, const QString &titre, const QString &sousTitre, QWidget *parent);
    QString canal() const { return m_canal; }
    QString sousTitre() const { return m_sousTitre; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_canal;
    QString m_sousTitre;
    QIcon m_icone;
};

class FeuillePartage : public ui::FeuilleBas
{
    Q_OBJECT
public:
    FeuillePartage(QWidget *parent, DocNuvra doc, std::optional<QString> entete);
    const DocNuvra &document() const { return m_doc; }
    // The option of that channel, null when the sheet does not offer it.
    OptionFeuille *option(const QString &canal) const;
    // A message at the bottom of the sheet.
    void annoncer(const QString &texte);
    bool occupee() const { return m_occupee; }

    void done(int r) override;

private:
    friend struct CanauxPartage;
    DocNuvra m_doc;
    ui::ZoneMessages *m_messages;
    bool m_occupee = false;
    std::optional<int> m_fermeture;
};
