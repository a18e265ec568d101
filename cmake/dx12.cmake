# The Direct3D 12 program: the same game and engine code as cendrak_gl, drawn by engine/dx12 on our
# Direct3D 12 layer (engine/d3d12_on_vulkan). Its HLSL shaders are kept in data/shaders and copied
# next to the generated data, where the game reads data/Cendrak/<name>.hlsl.
file(GLOB DX12_CORE_SOURCES CONFIGURE_DEPENDS engine/dx12/*.cpp engine/render/*.cpp engine/batching/*.cpp
  game/*.cpp)
# The sprite trimming is free of any graphics API: the sprite runs of both programs use it.
add_library(cendrak_dx12_core STATIC ${DX12_CORE_SOURCES})
target_link_libraries(cendrak_dx12_core PUBLIC cendrak_engine cendrak_d3d12)
target_compile_definitions(cendrak_dx12_core PUBLIC CENDRAK_DX12=1)

add_executable(cendrak_dx12 engine/shell/main.cpp)
add_library(cendrak_dx12_libs INTERFACE) # as cendrak_gl_libs
target_link_libraries(cendrak_dx12_libs INTERFACE cendrak_dx12_core)
target_link_libraries(cendrak_dx12 PRIVATE cendrak_dx12_libs)

# The shaders and the parts they #include (.hlsli), which the compiler reads from beside them.
file(GLOB HLSL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/shaders/*.hlsl
  ${PROJECT_SOURCE_DIR}/data/shaders/*.hlsli)
set(HLSL_OUTPUTS)
foreach(source ${HLSL_SOURCES})
  get_filename_component(name ${source} NAME)
  set(output ${PROJECT_BINARY_DIR}/data/Cendrak/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND HLSL_OUTPUTS ${output})
endforeach()
add_custom_target(cendrak_hlsl ALL DEPENDS ${HLSL_OUTPUTS})
add_dependencies(cendrak_dx12 cendrak_hlsl)
