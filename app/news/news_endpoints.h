#pragma once

#include "core/net/endpoint.h"

// The endpoints of the reader's pages. The sports elements they embed name theirs from
// sports::endpoints; the post lists, the video catalogue and the proof of work are core's.
namespace korvath::news::endpoints {

// The home page: how many posts each section lists, and the slider's own slides.
inline constexpr Endpoint displayCounts = Endpoint::get(u"Setting/GetDisplayPaging");
inline constexpr Endpoint siteSlides = Endpoint::get(u"Slider/GetAllSiteSliders");

// An article's comments, a new comment (signed in when a member writes it), its likes and
// visits (never with the session).
inline constexpr Endpoint comments = Endpoint::post(u"Comment/GetComments");
inline constexpr Endpoint newComment = Endpoint::post(u"Comment/Create").signedInIfAny();
inline constexpr Endpoint articleLike = Endpoint::post(u"Post/IncreaseLikeCount");
inline constexpr Endpoint articleVisit = Endpoint::post(u"Post/IncreaseVisitCount");

// Surveys: the open ones, one survey and its answers, each signed in when a member asks.
inline constexpr Endpoint surveys = Endpoint::get(u"Survey/GetAllSiteSurveys").signedInIfAny();
inline constexpr Endpoint survey = Endpoint::get(u"Survey/GetSiteSurvey").signedInIfAny();
inline constexpr Endpoint surveyResponse = Endpoint::post(u"Survey/SubmitResponse").signedInIfAny();

// The contact form's fields; the form is sent by core (core::endpoints::dynamicFormSubmit).
inline constexpr Endpoint contactForm = Endpoint::get(u"DynamicForm/GetContactForm");

// Entry announcements: the ones this installation may see, and what became of each shown.
inline constexpr Endpoint eligibleEntryAnnouncements = Endpoint::get(u"EntryAnnouncement/GetEligible");
inline constexpr Endpoint entryAnnouncementReport = Endpoint::post(u"EntryAnnouncement/Track");

} // namespace korvath::news::endpoints
