# Packaged assets, the Vazir font, the Material icons used by the interface and the channels'
# brand icons, compiled into the application's Qt resources. The font and the icons come from
# the npm registry through scripts/install-deps and are never committed.
set(KORVATH_NPM_DIR "${CMAKE_BINARY_DIR}/npm/node_modules" CACHE PATH "Where scripts/install-deps put the npm packages")

set(korvath_vazir_dir "${KORVATH_NPM_DIR}/vazir-font/dist")
set(korvath_icons_dir "${KORVATH_NPM_DIR}/@material-design-icons/svg")
set(korvath_brands_dir "${KORVATH_NPM_DIR}/simple-icons/icons")
if(NOT EXISTS "${korvath_vazir_dir}/Vazir-Regular.ttf" OR NOT EXISTS "${korvath_icons_dir}/round"
   OR NOT EXISTS "${korvath_brands_dir}/telegram.svg")
  message(FATAL_ERROR "The Vazir font, the Material icons or the brand icons are missing under ${KORVATH_NPM_DIR}; run scripts/install-deps")
endif()

set(korvath_font_files)
foreach(weight Thin Light Regular Medium Bold Black)
  list(APPEND korvath_font_files "${korvath_vazir_dir}/Vazir-${weight}.ttf")
endforeach()
qt_add_resources(korvath_app_static "korvath_fonts"
  PREFIX "/fonts"
  BASE "${korvath_vazir_dir}"
  FILES ${korvath_font_files})

# Icons are listed by style/name in assets/icons.txt and copied into the build tree so the
# resource paths stay short (":/icons/round/home.svg").
file(STRINGS "${CMAKE_SOURCE_DIR}/assets/icons.txt" korvath_icon_names REGEX "^[a-z_0-9]+/[a-z_0-9]+$")
set(korvath_icon_files)
foreach(icon ${korvath_icon_names})
  set(source "${korvath_icons_dir}/${icon}.svg")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "Unknown Material icon ${icon}")
  endif()
  configure_file("${source}" "${CMAKE_BINARY_DIR}/icons/${icon}.svg" COPYONLY)
  list(APPEND korvath_icon_files "${CMAKE_BINARY_DIR}/icons/${icon}.svg")
endforeach()
qt_add_resources(korvath_app_static "korvath_icons"
  PREFIX "/icons"
  BASE "${CMAKE_BINARY_DIR}/icons"
  FILES ${korvath_icon_files})

# Brand icons listed in assets/brand_icons.txt, as ":/brands/<name>.svg".
file(STRINGS "${CMAKE_SOURCE_DIR}/assets/brand_icons.txt" korvath_brand_names REGEX "^[a-z0-9]+$")
set(korvath_brand_files)
foreach(brand ${korvath_brand_names})
  set(source "${korvath_brands_dir}/${brand}.svg")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "Unknown brand icon ${brand}")
  endif()
  configure_file("${source}" "${CMAKE_BINARY_DIR}/brands/${brand}.svg" COPYONLY)
  list(APPEND korvath_brand_files "${CMAKE_BINARY_DIR}/brands/${brand}.svg")
endforeach()
qt_add_resources(korvath_app_static "korvath_brands"
  PREFIX "/brands"
  BASE "${CMAKE_BINARY_DIR}/brands"
  FILES ${korvath_brand_files})

file(GLOB_RECURSE korvath_asset_files CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/assets/*.png" "${CMAKE_SOURCE_DIR}/assets/*.webp"
  "${CMAKE_SOURCE_DIR}/assets/*.svg" "${CMAKE_SOURCE_DIR}/assets/*.json")
if(korvath_asset_files)
  qt_add_resources(korvath_app_static "korvath_assets"
    PREFIX "/"
    BASE "${CMAKE_SOURCE_DIR}"
    FILES ${korvath_asset_files})
endif()
