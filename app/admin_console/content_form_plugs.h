#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvath {

class PortalClient;

// What the form kit's "rich" input asks of the rich-text editor.
struct RichEditorRequest
{
    PortalClient *client = nullptr;
    // The heading above the editor (the field's label); empty: the editor's own.
    QString label;
    // The HTML the editor starts from.
    QString html;
    // Whether the editor offers its image button (the media library may be browsed).
    bool allowImages = false;
    // Called with the editor's HTML to save after every change of its document.
    std::function<void(const QString &html)> onHtml;
};

// The pieces of the form kit that other areas supply: the rich-text editor and the media
// library picker of the editorial area, and the corporate record picker. The composition root
// installs them; without them the inputs say they are not available and change nothing.
struct ContentFormPlugs
{
    // A rich-text editor widget; enabling it follows the widget's enabled state.
    std::function<QWidget *(const RichEditorRequest &request)> richEditor;
    // Opens the media library as a picker; the chosen picture's server path, or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, PortalClient *client)> chooseImage;
    // Opens the corporate record picker for a record kind with a title; the chosen record (a
    // map with "id" and a caption in "name", "title" or "data"."title"), or none.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QWidget *context, PortalClient *client, QString kind, QString title)>
        chooseCorporateRecord;
};

const ContentFormPlugs &contentFormPlugs();
// Replaces every plug (an empty member removes that one).
void setContentFormPlugs(ContentFormPlugs plugs);

// The corporate record picker in force: the installed one, else a sheet that says the records
// are not available in this version and answers none.
QCoro::Task<std::optional<QJsonObject>> chooseCorporateRecord(QWidget *context, PortalClient *client, QString kind,
                                                              QString title);

} // namespace korvath
