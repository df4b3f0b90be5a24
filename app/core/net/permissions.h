#pragma once

#include <QtGlobal>

namespace korvath {

// The permission numbers of the session token that the client tests, each by what it opens.
// The numbers are the server's; a check names the permission, never the number. The token only
// decides what the interface shows: the server authorises every action itself.
namespace Permission {

// The whole system.
inline constexpr qint64 fullAccess = 1000; // every number; alone: system logs, permission activation
inline constexpr qint64 freelyGrantable = 1001; // any role editor may grant it
inline constexpr qint64 console = 1078;
inline constexpr qint64 messengers = 1138; // the messengers tab and the hourly channel sync

// Users, roles and sessions.
inline constexpr qint64 usersView = 1002;
inline constexpr qint64 usersAdd = 1003;
inline constexpr qint64 usersEdit = 1004; // and a user's status
inline constexpr qint64 usersDelete = 1005;
inline constexpr qint64 usersResetPassword = 1006;
inline constexpr qint64 rolesView = 1007;
inline constexpr qint64 rolesAdd = 1008;
inline constexpr qint64 rolesEdit = 1009;
inline constexpr qint64 rolesDelete = 1010;
inline constexpr qint64 sessionsView = 1082;
inline constexpr qint64 sessionsEnd = 1083;

// The media library, the post taxonomy and the posts.
inline constexpr qint64 mediaView = 1011;
inline constexpr qint64 mediaUpload = 1012;
inline constexpr qint64 categoriesView = 1016;
inline constexpr qint64 categoriesAdd = 1017;
inline constexpr qint64 categoriesEdit = 1018;
inline constexpr qint64 categoriesDelete = 1019;
inline constexpr qint64 hashtagsView = 1020;
inline constexpr qint64 hashtagsAdd = 1021;
inline constexpr qint64 hashtagsEdit = 1022;
inline constexpr qint64 hashtagsDelete = 1023;
inline constexpr qint64 postsView = 1024;
inline constexpr qint64 postsAdd = 1025;
inline constexpr qint64 postsEdit = 1026;
inline constexpr qint64 postsDelete = 1027;
inline constexpr qint64 postsSend = 1050; // a published post to the messenger targets

// The site's content resources and what their rows offer.
inline constexpr qint64 commentsView = 1028;
inline constexpr qint64 commentsModerate = 1029;
inline constexpr qint64 sliderView = 1030;
inline constexpr qint64 sliderAdd = 1031;
inline constexpr qint64 sliderEdit = 1032;
inline constexpr qint64 sliderDelete = 1033;
inline constexpr qint64 surveysView = 1052;
inline constexpr qint64 surveysAdd = 1053;
inline constexpr qint64 surveysEdit = 1054; // also the questions and locking
inline constexpr qint64 surveysDelete = 1055;
inline constexpr qint64 surveyResponses = 1056;
inline constexpr qint64 surveyReport = 1057;
inline constexpr qint64 surveyReportExport = 1058;
inline constexpr qint64 callingCodesView = 1063;
inline constexpr qint64 callingCodesAdd = 1064;
inline constexpr qint64 callingCodesEdit = 1065;
inline constexpr qint64 callingCodesDelete = 1066;
inline constexpr qint64 pagesView = 1067;
inline constexpr qint64 pagesAdd = 1068;
inline constexpr qint64 pagesEdit = 1069;
inline constexpr qint64 pagesDelete = 1070;
inline constexpr qint64 formsView = 1071;
inline constexpr qint64 formsAdd = 1072;
inline constexpr qint64 formsEdit = 1073;
inline constexpr qint64 formsDelete = 1074;
inline constexpr qint64 formSubmissions = 1075;
inline constexpr qint64 formSubmissionsDelete = 1102;
inline constexpr qint64 matchPreviewsView = 1134;
inline constexpr qint64 matchPreviewsAdd = 1135;
inline constexpr qint64 matchPreviewsEdit = 1136;
inline constexpr qint64 matchPreviewsDelete = 1137;

// Web-push notifications: the platforms they go to.
inline constexpr qint64 notifyWeb = 1103;
inline constexpr qint64 notifyAndroidView = 1139; // its audience can be seen
inline constexpr qint64 notifyAndroidSend = 1140;

// Entry announcements: each of them also shows the list.
inline constexpr qint64 announcementsAdd = 1151;
inline constexpr qint64 announcementsEdit = 1152;
inline constexpr qint64 announcementsDelete = 1153;
inline constexpr qint64 announcementsPublish = 1154;
inline constexpr qint64 announcementsStatistics = 1155;

// Short news.
inline constexpr qint64 shortNewsView = 1144;
inline constexpr qint64 shortNewsAdd = 1145;
inline constexpr qint64 shortNewsEdit = 1146;
inline constexpr qint64 shortNewsPublish = 1147;
inline constexpr qint64 shortNewsSend = 1148;
inline constexpr qint64 shortNewsSettings = 1149;

// The settings sections, each a view and a save permission.
inline constexpr qint64 siteInformationView = 1061;
inline constexpr qint64 siteInformationSave = 1062;
inline constexpr qint64 botsView = 1076; // also the bots' webhook
inline constexpr qint64 botsSave = 1077; // also registering or removing the webhook
inline constexpr qint64 passwordPolicy = 1080; // view and save
inline constexpr qint64 requirePasswordChange = 1081; // of every account; also opens the policy
inline constexpr qint64 emailView = 1087;
inline constexpr qint64 emailSave = 1088;
inline constexpr qint64 smsView = 1089;
inline constexpr qint64 smsSave = 1090;
inline constexpr qint64 signInView = 1091;
inline constexpr qint64 signInSave = 1092;
inline constexpr qint64 socialSignInView = 1093;
inline constexpr qint64 socialSignInSave = 1094;
inline constexpr qint64 systemSettingsView = 1095; // also the sports data provider
inline constexpr qint64 systemSettingsSave = 1096;
inline constexpr qint64 participationView = 1097;
inline constexpr qint64 participationSave = 1086;
inline constexpr qint64 webPushView = 1100;
inline constexpr qint64 webPushSave = 1101;

// The application's installations and releases.
inline constexpr qint64 installationStatistics = 1141;
inline constexpr qint64 releasesView = 1142;
inline constexpr qint64 releasesManage = 1143;

// The corporate back office.
inline constexpr qint64 peopleView = 1084;
inline constexpr qint64 peopleEdit = 1085; // also a shareholder file with a new user
inline constexpr qint64 shareholderMessagesView = 1098;
inline constexpr qint64 shareholderMessagesDelete = 1099;
inline constexpr qint64 governanceView = 1106;
inline constexpr qint64 governanceSave = 1107;
inline constexpr qint64 governanceConfirm = 1108;
inline constexpr qint64 financeEntriesView = 1109; // and payments
inline constexpr qint64 financeEntriesSave = 1110; // and payments; also payroll generation
inline constexpr qint64 financeConfirm = 1111; // every finance register; also a fixed report
inline constexpr qint64 financeAccountsView = 1112;
inline constexpr qint64 financeAccountsSave = 1113;
inline constexpr qint64 engagementsView = 1114;
inline constexpr qint64 engagementsSave = 1115;
inline constexpr qint64 projectsView = 1116; // and budgets
inline constexpr qint64 projectsSave = 1117; // and budgets
inline constexpr qint64 documentsView = 1118;
inline constexpr qint64 documentsUpload = 1119;
inline constexpr qint64 documentsDownload = 1120;
inline constexpr qint64 documentsArchive = 1121;
inline constexpr qint64 reportsView = 1122;
inline constexpr qint64 reportsExport = 1123;
inline constexpr qint64 recordsPublish = 1124; // publishing and disclosure of every record
inline constexpr qint64 metricsView = 1125;
inline constexpr qint64 metricsSave = 1126;
inline constexpr qint64 rulesSave = 1127; // also the protection of older person files
inline constexpr qint64 rulesView = 1128;
inline constexpr qint64 recordHistory = 1129;
inline constexpr qint64 assetsView = 1130;
inline constexpr qint64 assetsEdit = 1131; // and their photos
inline constexpr qint64 assetsDelete = 1132; // and their photos
inline constexpr qint64 assetsDisclosure = 1133;

} // namespace Permission

} // namespace korvath
