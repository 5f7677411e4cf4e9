#pragma once
// Picking a picture and showing stored ones: the picker that turns a chosen
// file into image text, the round avatar of an organisation, and the logo
// row of the creation wizard and the renaming page.

#include "base/json.h"
#include "platform/images_texte.h"

#include <QLabel>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDragEnterEvent;
class QPushButton;
class QDropEvent;

namespace organisations {

// Lets the user pick a picture file (the desktop's open-file dialog, through
// ui::bureau()) and prepares it (organisations::preparerImage, off the
// window's thread): the image text, or none when nothing was chosen or the
// picture was refused. A refusal shows "Image trop lourde. Choisis-en une
// plus petite.", "Image trop grande : choisis-en une de moins de 40
// mégapixels." or "Impossible d'ouvrir l'image." on contexte; a cancel shows
// nothing, and once contexte is gone nothing shows and none is given.
QCoro::Task<std::optional<QString>> choisirImage(QWidget *contexte, OptionsImage options = {});

// The same for a file already chosen (dropped on a widget): the image text,
// or none after showing the refusal on contexte.
QCoro::Task<std::optional<QString>> imageDepuis(QWidget *contexte, QString chemin, OptionsImage options = {});

// The file filter of the picker: the picture kinds this build can read.
QString filtreImages();

// A circle of radius rayon: the row's logo on the surface colour, cropped to
// the circle, or the groups icon on the action colour when the row has no
// logo that decodes. The logo is read through imageAffichee: drawn again,
// it is not decoded again.
QLabel *avatarOrg(const Json &org, double rayon = 22, QWidget *parent = nullptr);

} // namespace organisations

// One row that shows and edits an organisation's logo: the logo (or an image
// placeholder) in a rounded square, the title and note, "Ajouter" without a
// logo, "Changer" and "Retirer" with one. A picture file dropped on the row
// is taken as "Changer" would. Each change calls the handler with the new
// image text (none when removed) and then shows it; the owner keeps the
// value.
class ChoixLogo : public QWidget
{
    Q_OBJECT
public:
    using Changement = std::function<void(std::optional<QString>)>;
    ChoixLogo(std::optional<QString> logo, Changement changement, QWidget *parent = nullptr);
    // Shows logo without calling the handler.
    void definirLogo(std::optional<QString> logo);
    std::optional<QString> logo() const { return m_logo; }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void actualiser();
    void changer(std::optional<QString> logo);
    QCoro::Task<> choisir();
    QCoro::Task<> deposer(QString chemin);
    std::optional<QString> m_logo;
    Changement m_changement;
    QLabel *m_vignette = nullptr;
    QPushButton *m_choisir = nullptr;
    QPushButton *m_retirer = nullptr;
};
