#pragma once

#include "core/net/endpoint.h"

// The endpoints the administration console calls, all of them signed in.
namespace korvath::admin_console::endpoints {

// The content resources' list and edit pages: a page of records, one record, adding, saving
// and deleting. Comments are only listed here; calling codes are deleted by their id in the
// query.
inline constexpr Endpoint matchPreviews = Endpoint::get(u"MatchPreview/GetAll").signedIn();
inline constexpr Endpoint matchPreview = Endpoint::get(u"MatchPreview/Get").signedIn();
inline constexpr Endpoint createMatchPreview = Endpoint::post(u"MatchPreview/Create").signedIn();
inline constexpr Endpoint updateMatchPreview = Endpoint::post(u"MatchPreview/Update").signedIn();
inline constexpr Endpoint deleteMatchPreview = Endpoint::post(u"MatchPreview/Delete").signedIn();
inline constexpr Endpoint slides = Endpoint::get(u"Slider/GetAll").signedIn();
inline constexpr Endpoint slide = Endpoint::get(u"Slider/Get").signedIn();
inline constexpr Endpoint createSlide = Endpoint::post(u"Slider/Create").signedIn();
inline constexpr Endpoint updateSlide = Endpoint::post(u"Slider/Update").signedIn();
inline constexpr Endpoint deleteSlide = Endpoint::post(u"Slider/Delete").signedIn();
inline constexpr Endpoint surveys = Endpoint::get(u"Survey/GetAll").signedIn();
inline constexpr Endpoint survey = Endpoint::get(u"Survey/Get").signedIn();
inline constexpr Endpoint createSurvey = Endpoint::post(u"Survey/Create").signedIn();
inline constexpr Endpoint updateSurvey = Endpoint::post(u"Survey/Update").signedIn();
inline constexpr Endpoint deleteSurvey = Endpoint::post(u"Survey/Delete").signedIn();
inline constexpr Endpoint pages = Endpoint::get(u"Page/GetAll").signedIn();
inline constexpr Endpoint page = Endpoint::get(u"Page/Get").signedIn();
inline constexpr Endpoint createPage = Endpoint::post(u"Page/Create").signedIn();
inline constexpr Endpoint updatePage = Endpoint::post(u"Page/Update").signedIn();
inline constexpr Endpoint deletePage = Endpoint::post(u"Page/Delete").signedIn();
inline constexpr Endpoint dynamicForms = Endpoint::get(u"DynamicForm/GetAll").signedIn();
inline constexpr Endpoint dynamicForm = Endpoint::get(u"DynamicForm/Get").signedIn();
inline constexpr Endpoint createDynamicForm = Endpoint::post(u"DynamicForm/Create").signedIn();
inline constexpr Endpoint updateDynamicForm = Endpoint::post(u"DynamicForm/Update").signedIn();
inline constexpr Endpoint deleteDynamicForm = Endpoint::post(u"DynamicForm/Delete").signedIn();
inline constexpr Endpoint comments = Endpoint::get(u"Comment/GetAll").signedIn();
inline constexpr Endpoint callingCodes = Endpoint::get(u"CountryCallingCode/GetAll").signedIn();
inline constexpr Endpoint callingCode = Endpoint::get(u"CountryCallingCode/Get").signedIn();
inline constexpr Endpoint createCallingCode = Endpoint::post(u"CountryCallingCode/Create").signedIn();
inline constexpr Endpoint updateCallingCode = Endpoint::post(u"CountryCallingCode/Update").signedIn();
inline constexpr Endpoint deleteCallingCode = Endpoint::del(u"CountryCallingCode/Delete").signedIn();

// The resources' own actions: moderating a comment, locking a survey, a survey's questions.
inline constexpr Endpoint moderateComment = Endpoint::post(u"Comment/ChangeStatus").signedIn();
inline constexpr Endpoint toggleSurveyLock = Endpoint::post(u"Survey/ChangeStatus").signedIn();
inline constexpr Endpoint surveyQuestions = Endpoint::get(u"Survey/GetQuestions").signedIn();
inline constexpr Endpoint saveSurveyQuestions = Endpoint::post(u"Survey/SaveQuestions").signedIn();

// The lists a form's lookup field picks from.
inline constexpr Endpoint upcomingMatches = Endpoint::get(u"MatchPreview/GetUpcoming").signedIn();
inline constexpr Endpoint dynamicFormChoices = Endpoint::get(u"DynamicForm/GetAllLookup").signedIn();
inline constexpr Endpoint surveyChoices = Endpoint::get(u"Survey/GetAllLookup").signedIn();
inline constexpr Endpoint botHandlerChoices = Endpoint::get(u"Setting/GetBotHandlerOptions").signedIn();

// The reports: survey responses with their details, the survey report and its export, the
// form submissions and their deletion under a proof of work.
inline constexpr Endpoint surveyResponses = Endpoint::get(u"Survey/GetResponses").signedIn();
inline constexpr Endpoint surveyResponseDetail = Endpoint::get(u"Survey/GetResponseDetail").signedIn();
inline constexpr Endpoint surveyReport = Endpoint::get(u"Survey/GetReport").signedIn();
inline constexpr Endpoint surveyReportExport = Endpoint::get(u"Survey/ExportReport").signedIn();
inline constexpr Endpoint formSubmissions = Endpoint::get(u"DynamicForm/GetSubmissions").signedIn();
inline constexpr Endpoint submissionDeleteChallenge = Endpoint::post(u"DynamicForm/CreateSubmissionDeleteChallenge").signedIn();
inline constexpr Endpoint deleteSubmission = Endpoint::post(u"DynamicForm/DeleteSubmission").signedIn();

// The entry announcements: the list (one record by its id), statistics, the editor's writes
// and its preview, publishing and deleting.
inline constexpr Endpoint announcements = Endpoint::get(u"EntryAnnouncement/GetAll").signedIn();
inline constexpr Endpoint announcementStatistics = Endpoint::get(u"EntryAnnouncement/Statistics").signedIn();
inline constexpr Endpoint createAnnouncement = Endpoint::post(u"EntryAnnouncement/Create").signedIn();
inline constexpr Endpoint updateAnnouncement = Endpoint::post(u"EntryAnnouncement/Update").signedIn();
inline constexpr Endpoint previewAnnouncement = Endpoint::post(u"EntryAnnouncement/Preview").signedIn();
inline constexpr Endpoint publishAnnouncement = Endpoint::post(u"EntryAnnouncement/Publish").signedIn();
inline constexpr Endpoint deleteAnnouncement = Endpoint::post(u"EntryAnnouncement/Delete").signedIn();

// The notification centre: the members' devices, a destination's prepared content, the queue.
inline constexpr Endpoint webPushAudience = Endpoint::get(u"WebPushAdmin/GetAudience").signedIn();
inline constexpr Endpoint webPushTarget = Endpoint::get(u"WebPushAdmin/GetTarget").signedIn();
inline constexpr Endpoint queueWebPush = Endpoint::post(u"WebPushAdmin/QueueManualWebPush").signedIn();

// The menu's clearing of the site's cache.
inline constexpr Endpoint clearCache = Endpoint::post(u"Cache/DeleteAll").signedIn();

} // namespace korvath::admin_console::endpoints
