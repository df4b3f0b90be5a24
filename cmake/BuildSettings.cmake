# Fixed-at-build-time configuration of the client. Production values are placeholders on a
# reserved domain; a real release sets them on the cmake command line.
set(KORVATH_API_ORIGIN "https://api.korvath.example" CACHE STRING "Origin of the portal's API server (bare https origin)")
set(KORVATH_PUBLIC_SITE_ORIGIN "https://www.korvath.example" CACHE STRING "Origin of the public web site")
set(KORVATH_CONTACT_EMAIL "contact@korvath.example" CACHE STRING "Contact e-mail address shown to readers")
set(KORVATH_VIDEO_HOST "aparat.example" CACHE STRING "Bare host name of the outside video service")
set(KORVATH_VIDEO_HOST_WWW "www.aparat.example" CACHE STRING "www host name of the outside video service")
set(KORVATH_TELEGRAM_BOT_API_HOST "api.telegram.org" CACHE STRING
    "Host name of the Telegram Bot API that channel sync relays to (port 443)")
# The host of Telegram's public share links ("https://<host>/share/url?url=…&text=…").
set(KORVATH_TELEGRAM_SHARE_HOST "share.telegram.korvath.example" CACHE STRING "Host of Telegram's public share links")
if(NOT KORVATH_TELEGRAM_SHARE_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "KORVATH_TELEGRAM_SHARE_HOST must be a bare host name")
endif()
# The outlet's channels on outside services, as the about page and the home card link them.
set(KORVATH_TELEGRAM_URL "https://telegram.korvath.example/korvath" CACHE STRING "The outlet's Telegram channel")
set(KORVATH_BALE_URL "https://bale.korvath.example/korvath" CACHE STRING "The outlet's Bale channel")
set(KORVATH_RUBIKA_URL "https://rubika.korvath.example/korvath" CACHE STRING "The outlet's Rubika channel")
set(KORVATH_RUBINO_URL "https://rubino.korvath.example/korvath" CACHE STRING "The outlet's Rubino page")
set(KORVATH_INSTAGRAM_URL "https://instagram.korvath.example/korvath" CACHE STRING "The outlet's Instagram page")
set(KORVATH_YOUTUBE_URL "https://youtube.korvath.example/@korvath" CACHE STRING "The outlet's YouTube channel")
set(KORVATH_APARAT_URL "https://aparat.korvath.example/korvath" CACHE STRING "The outlet's Aparat channel")
set(KORVATH_X_URL "https://x.korvath.example/korvath" CACHE STRING "The outlet's X account")
foreach(channel TELEGRAM BALE RUBIKA RUBINO INSTAGRAM YOUTUBE APARAT X)
  if(NOT KORVATH_${channel}_URL MATCHES "^https://[^/@:?#]+(/[^?#]*)?$")
    message(FATAL_ERROR "KORVATH_${channel}_URL must be an https address without user information")
  endif()
endforeach()

set(KORVATH_RELEASE_DOWNLOAD_URL "${KORVATH_API_ORIGIN}/app-releases/windows/x64/latest.exe"
    CACHE STRING "Fixed address of the Windows release installer")
set(KORVATH_ANDROID_RELEASE_DOWNLOAD_URL "${KORVATH_API_ORIGIN}/app-releases/android/arm64/latest.apk"
    CACHE STRING "Fixed address of the Android release package")
set(KORVATH_GOOGLE_SIGN_IN_HOST "accounts.google.com" CACHE STRING "Host of Google's sign-in page (port 443)")
set(KORVATH_YAHOO_SIGN_IN_HOST "api.login.yahoo.com" CACHE STRING "Host of Yahoo's sign-in page (port 443)")
set(KORVATH_INSTALLER_PUBLISHER "Korvath Media" CACHE STRING
    "Publisher whose code signature a downloaded Windows installer must carry before it is started")

# Development builds may point the client at a local server and trust one more certificate
# authority. Never on in a release.
option(KORVATH_DEVELOPMENT "Development build: allow run-time server origin and extra CA" OFF)
# Where a development build relays channel sync: the stand-in's Bot API host on loopback
# (host:port; KORVATH_DEV_TELEGRAM_BOT_API in the environment takes precedence). Port 9 has
# nothing listening, so a build not told otherwise reaches no outside host.
set(KORVATH_DEV_TELEGRAM_BOT_API "127.0.0.1:9" CACHE STRING "Development only: host:port standing in for the Telegram Bot API")
set(KORVATH_EXTRA_CA_FILE "" CACHE FILEPATH "Development only: PEM file of an extra trusted certificate authority")

set(KORVATH_VERSION_NAME "1.0.58")
set(KORVATH_BUILD_NUMBER 59)

if(KORVATH_DEVELOPMENT)
  set(KORVATH_DEVELOPMENT_VALUE true)
else()
  set(KORVATH_DEVELOPMENT_VALUE false)
  if(NOT KORVATH_EXTRA_CA_FILE STREQUAL "")
    message(FATAL_ERROR "KORVATH_EXTRA_CA_FILE needs KORVATH_DEVELOPMENT=ON")
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/korvath/build_settings.h @ONLY)
