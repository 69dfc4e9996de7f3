# The art pipeline: skins are drawn from SVG sources at build time, never
# committed as pictures.
find_program(ZV_RSVG_CONVERT rsvg-convert REQUIRED)

# Sets style_args (rsvg-convert's stylesheet option) and style_deps in the
# caller for an optional stylesheet.
macro(zv_art_style style_file)
  set(style_args)
  set(style_deps)
  if(NOT "${style_file}" STREQUAL "")
    get_filename_component(style "${style_file}" ABSOLUTE)
    set(style_args -s ${style})
    set(style_deps ${style})
  endif()
endmacro()

# zv_add_atlas(MANIFEST file [STYLE css]) in data/CMakeLists.txt: every sprite
# of the manifest (format in tools/skinpack/SkinManifest.h) is rasterised by
# rsvg-convert for every form, at the form's zoom or the size, zoom or own
# source the sprite line gives for that form, with the shared stylesheet; skinpack then
# packs each form into the data folder. The outputs are appended to the
# variable ZV_ART_OUTPUTS of the caller, for zv_data to depend on.
function(zv_add_atlas)
  cmake_parse_arguments(A "" "MANIFEST;STYLE" "" ${ARGN})
  get_filename_component(manifest ${A_MANIFEST} ABSOLUTE)
  get_filename_component(dir ${manifest} DIRECTORY)
  get_filename_component(name ${manifest} NAME_WE)
  zv_art_style("${A_STYLE}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  file(STRINGS ${manifest} lines)
  set(forms)
  set(count 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields n)
    if(n LESS 3)
      continue()
    endif()
    list(GET fields 0 f0)
    list(GET fields 1 f1)
    if(f0 STREQUAL "form" AND n EQUAL 5)
      list(GET fields 2 zoom_${f1})
      list(GET fields 3 xml_${f1})
      list(GET fields 4 png_${f1})
      list(APPEND forms ${f1})
    elseif(f1 STREQUAL "sprite")
      list(GET fields 2 svg_${count})
      set(opts_${count})
      if(n GREATER 3)
        list(SUBLIST fields 3 -1 opts_${count})
      endif()
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(outputs ${ZV_ART_OUTPUTS})
  foreach(form IN LISTS forms)
    set(rdir ${CMAKE_CURRENT_BINARY_DIR}/art/${name}/${form})
    file(MAKE_DIRECTORY ${rdir})
    set(rasters)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        get_filename_component(stem ${svg_${i}} NAME_WLE)
        set(args -z ${zoom_${form}})
        set(source ${svg_${i}})
        foreach(opt IN LISTS opts_${i})
          if(opt MATCHES "^${form}=(.+\\.svg)$")
            set(source ${CMAKE_MATCH_1})
            set(args -z 1)
          elseif(opt MATCHES "^${form}=([0-9]+)x([0-9]+)$")
            set(args -w ${CMAKE_MATCH_1} -h ${CMAKE_MATCH_2})
          elseif(opt MATCHES "^${form}=([0-9.]+)$")
            set(args -z ${CMAKE_MATCH_1})
          endif()
        endforeach()
        set(raster ${rdir}/${i}_${stem}.png)
        add_custom_command(OUTPUT ${raster}
          COMMAND ${ZV_RSVG_CONVERT} ${args} ${style_args} -o ${raster} ${dir}/${source}
          DEPENDS ${dir}/${source} ${style_deps} VERBATIM)
        list(APPEND rasters ${raster})
      endforeach()
    endif()
    set(out ${ZV_DATA_DIR}/${xml_${form}} ${ZV_DATA_DIR}/${png_${form}})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_DATA_DIR}
      COMMAND skinpack ${manifest} ${form} ${rdir} ${ZV_DATA_DIR}
      DEPENDS skinpack ${manifest} ${rasters}
      COMMENT "Packing ${xml_${form}} and ${png_${form}}" VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(ZV_ART_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()

# zv_add_pictures(LIST file [STYLE css]) in data/CMakeLists.txt: plain
# pictures, one a line of the list: "OUTPUT SOURCE.svg [WxH | ZOOM] [+FILE]..."
# ('#' starts a comment; +FILE: another source the picture uses), each drawn by rsvg-convert at its own size, the given
# size or the given zoom, and written as RGBA into the data folder by
# skinpack. The outputs are appended to ZV_ART_OUTPUTS of the caller.
function(zv_add_pictures)
  cmake_parse_arguments(P "" "LIST;STYLE" "" ${ARGN})
  get_filename_component(list ${P_LIST} ABSOLUTE)
  get_filename_component(dir ${list} DIRECTORY)
  zv_art_style("${P_STYLE}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines)
  set(outputs ${ZV_ART_OUTPUTS})
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields n)
    if(n LESS 2)
      continue()
    endif()
    list(GET fields 0 out)
    list(GET fields 1 svg)
    set(options)
    if(n GREATER 2)
      list(SUBLIST fields 2 -1 options)
    endif()
    set(args -z 1)
    set(uses)
    foreach(option IN LISTS options)
      if(option MATCHES "^\\+(.+)$")
        list(APPEND uses ${dir}/${CMAKE_MATCH_1})
      elseif(option MATCHES "^([0-9]+)x([0-9]+)$")
        set(args -w ${CMAKE_MATCH_1} -h ${CMAKE_MATCH_2})
      else()
        set(args -z ${option})
      endif()
    endforeach()
    set(raster ${CMAKE_CURRENT_BINARY_DIR}/art/pictures/${out}.png)
    add_custom_command(OUTPUT ${ZV_DATA_DIR}/${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_DATA_DIR} ${CMAKE_CURRENT_BINARY_DIR}/art/pictures
      COMMAND ${ZV_RSVG_CONVERT} ${args} ${style_args} -o ${raster} ${dir}/${svg}
      COMMAND skinpack --picture ${raster} ${ZV_DATA_DIR}/${out}
      DEPENDS skinpack ${dir}/${svg} ${uses} ${style_deps} VERBATIM)
    list(APPEND outputs ${ZV_DATA_DIR}/${out})
  endforeach()
  set(ZV_ART_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
