#pragma once
// The desktop services a document goes out through: the system print
// dialog, the save-file dialog, the URL launcher and the clipboard; and the
// open-file dialog files come in through. Every call says whether its
// action completed, so that a cancelled dialog or a link nobody opened is
// never taken for a sending. Tests put a fake in place with definirBureau.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QDateTime;
class QFileDialog;
class QPainter;
class QWidget;

namespace ui {

class Bureau
{
public:
    // Paints page i (0-based) on a painter whose unit is the point.
    using Peintre = std::function<void(QPainter &, int)>;

    virtual ~Bureau() = default;

    // The system print dialog for a job named nom; once accepted, the pages
    // are painted on the chosen printer at their own size (points), whatever
    // paper the dialog offered. True when the job went to the printer, false
    // when the dialog was cancelled (or went with its parent); throws Erreur
    // when the printer cannot be opened.
    virtual QCoro::Task<bool> imprimer(QWidget *parent, QString nom, QSizeF page, int pages, Peintre peindre);
    // The save-file dialog proposing nom in the user's documents folder,
    // with filtre ("Documents PDF (*.pdf)"). The chosen path, or the empty
    // text when cancelled.
    virtual QCoro::Task<QString> cheminEnregistrement(QWidget *parent, QString nom, QString filtre);
    // The open-file dialog titled titre, in the user's pictures folder (or
    // documents, or home: the first that exists), on one existing file
    // matching filtre ("Images (*.png *.jpg)"). The chosen
    // path, or the empty text when cancelled (or gone with its parent).
    virtual QCoro::Task<QString> cheminOuverture(QWidget *parent, QString titre, QString filtre);
    // Hands the link to the application registered for its scheme; false
    // when none took it.
    virtual bool ouvrir(const QUrl &lien);
    // Puts texte on the clipboard; throws Erreur when there is none or it
    // did not take the text.
    virtual void copier(const QString &texte);
};

// The services in force: the desktop's own unless a test put others.
Bureau &bureau();
// Puts b in place (null: the desktop's own again).
void definirBureau(std::unique_ptr<Bureau> b);

// The folder the save dialog opens in: the last one used when it still
// exists, else the system's documents folder when it exists, else the home
// folder (a documents folder that was never made would make the save fail).
QString dossierEnregistrement(const QString &dernier, const QString &documents, const QString &maison);
// The first of candidats that is an existing folder, else maison. A dialog
// opened on a folder that does not exist would offer its name as the file's.
QString dossierExistant(const QStringList &candidats, const QString &maison);

// A file's size and last change as the file dialogs list them: "5,7 ko",
// "17/12/2026 13:21".
QString tailleFichier(qint64 octets);
QString dateFichier(const QDateTime &moment);

// Every file dialog of the program: titled titre, on files matching filtre,
// opening in dossier (an existing folder) with an empty name, saving when
// enregistrer, else opening one existing file. Outside Windows, the
// toolkit's own dialog, which speaks the program's French, also where no
// desktop is running.
QFileDialog *dialogueFichier(
    QWidget *parent, const QString &titre, const QString &filtre, const QString &dossier, bool enregistrer);
// The folder an opening dialog starts in: pictures, documents or home,
// the first that exists.
QString dossierOuverture();

// Writes octets to the file at chemin whole, or leaves it as it was;
// throws Erreur when it cannot.
void ecrireFichier(const QString &chemin, const QByteArray &octets);

} // namespace ui
