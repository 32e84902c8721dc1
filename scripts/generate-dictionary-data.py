#!/usr/bin/env python3
"""Generates the built-in property maps and device descriptions.

Writes resources/PropertyMap/PropertyMap.json, resources/PropertyMap/KRDMPropertyMap.json,
resources/DeviceConfigFiles/*.json and the two .qrc files that compile them into the
device library. The output is committed; run this again after editing the tables below:

    python3 scripts/generate-dictionary-data.py

Numbers are written the way the loaders read them: serial bounds as hexadecimal text,
firmware and boot-loader values as text, addresses and access codes as JSON numbers.
"""

import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")

MAIN_LISTED = [
    "DEVICE_NAME", "POWER_RAIL_5V", "ACTIVE_BUTTON", "AVERAGE_TEMPERATURE", "BOOTLOADER_ENTRY_KEY",
    "BUZZER_ENABLED", "CHANNEL_1_CURRENT_TEMPERATURE", "CHANNEL_2_CURRENT_TEMPERATURE",
    "CHANNEL_3_CURRENT_TEMPERATURE", "CHANNEL_4_CURRENT_TEMPERATURE", "CHANNEL_MAP_1",
    "CHANNEL_MAP_2", "CHANNEL_MAP_3", "CHANNEL_MAP_4", "CHANNEL_MAPPING_CHANNEL_1",
    "CHANNEL_MAPPING_CHANNEL_2", "CHANNEL_MAPPING_CHANNEL_3", "CHANNEL_MAPPING_CHANNEL_4",
    "CHANNEL_MAPPING_CHANNEL_5", "PARVIC_SPEED", "TONALOCK_CRI_TARGETING", "TONALOCK_ENABLED",
    "TONALOCK_INPUT_MODE", "TONALOCK_INPUT_MODE_5_CH", "CONSTANT_POWER_MODE_ENABLE",
    "CRI_TARGETING_RATIO_CHANNEL_1", "CRI_TARGETING_RATIO_CHANNEL_2",
    "CRI_TARGETING_RATIO_CHANNEL_3", "CRI_TARGETING_RATIO_CHANNEL_4", "CURRENT_NODE_COUNT",
    "CURRENT_PROBE", "CURRENT_TEMPERATURE", "CURRENT_TEMPERATURE_CELSIUS", "DATA_PACKET_COUNTER",
    "DATA_PACKET_COUNTER_RESET", "DATA_VALID", "DIMMING_CURVE", "DISCOVERY_DELAY_ENABLED",
    "DMX_ENABLED", "DMX_MODE", "ZVDMX_INTERSLOT_DLY_US", "NVU_INPUT_PROTOCOLS",
    "NVU_PROTOCOL_PORT_MAP_VYREX", "NVU_PROTOCOL_PORT_MAP_DMX", "NVU_PROTOCOL_PORT_MAP_SACN",
    "NVU_PROTOCOL_PORT_MAP_INTERNAL_SHOW_BUTTON", "BOOT_TYPE", "DMX_ADDRESS", "DMX_OFFSET",
    "LIGHT_NUMBER", "EVER_OVER_TEMPERATURE", "FACTORY_NODE_COUNT", "FIRMWARE_VERSION",
    "BOOTLOADER_VERSION", "FIXTURE_RUNTIME_HOURS", "INPUT_RESOLUTION", "IS_OVER_TEMPERATURE",
    "KEYPAD_PERSONALITY", "POWER_RAIL_24V", "KGET_15V_ANALOG_VOLTAGE_LIMIT_HIGH",
    "KGET_15V_ANALOG_VOLTAGE_LIMIT_LOW", "KGET_25V_ANALOG_VOLTAGE_LIMIT_HIGH",
    "KGET_25V_ANALOG_VOLTAGE_LIMIT_LOW", "KGET_24V_VOLTAGE_LIMIT_HIGH",
    "KGET_24V_VOLTAGE_LIMIT_LOW", "KGET_28VIN_VOLTAGE_LIMIT_HIGH", "KGET_28VIN_VOLTAGE_LIMIT_LOW",
    "KGET_28VOUT_VOLTAGE_LIMIT_HIGH", "KGET_28VOUT_VOLTAGE_LIMIT_LOW", "KGET_BAD_SUPPLY_RUNTIME",
    "KGET_BOARD_POSITION", "KGET_DIP_SWITCH_VALUE", "KGET_FAN_B_ON", "KGET_FAN_B_RPM_VALUE",
    "KGET_FAN_FORCED_MODE", "KGET_FAN_RUNTIME", "KGET_FANVPOS_VOLTAGE_LIMIT_HIGH",
    "KGET_FANVPOS_VOLTAGE_LIMIT_LOW", "FIXTURE_RUNTIME", "KGET_MILLIVOLT_15V",
    "KGET_MILLIVOLT_24V", "KGET_MILLIVOLT_25V", "KGET_MILLIVOLT_28VIN", "KGET_MILLIVOLT_28VOUT",
    "KGET_MILLIVOLT_FAN_VPOS", "KGET_RELAY_CYCLES", "KGET_RELAY_ON", "LED_CHEMISTRY",
    "CONNECTED_LED_CHEMISTRY", "LED_SPEED", "LOCK_OUT", "MANUFACTURING_YEAR",
    "MANUFACTURING_MONTH", "MANUFACTURING_DAY", "MANUFACTURING_HOUR", "MANUFACTURING_MINUTE",
    "MANUFACTURING_SECOND", "VYREX_PACKET_COUNTER", "LIGHT_PACKET_LATENCY_PERIOD",
    "LIGHT_PACKET_LATENCY_AVERAGE", "LIGHT_PACKET_LATENCY_MIN", "LIGHT_PACKET_LATENCY_MAX",
    "LIGHT_PACKET_SKIPPED_MAX", "MAX_BLINKSCAN_SERIALS", "MAX_PARVIC_NODES", "NVU_PERSONALITY",
    "LIGHTS_ON_STRING_1", "NO_DATA_ENABLE", "ENET_WATCHDOG_ENABLE", "ENET_WATCHDOG_SECONDS",
    "ANNOUNCE_ENABLE", "ANNOUNCE_INTERVAL", "ENET_INT_COUNT", "ENET_RX_PACKETS_COUNT",
    "ENET_RX_ERRORS_COUNT", "ENET_RX_OVERRUN_COUNT", "ENET_RX_Q_EMPTY_COUNT",
    "ENET_RX_BUFFERS_FULL_COUNT", "NO_DATA_TIMEOUT_SECS", "NO_DATA_PARVIC_RED",
    "NO_DATA_PARVIC_GRN", "NO_DATA_PARVIC_BLU", "NO_DATA_PARVIC_OUT_MILLISECS", "ACKS",
    "MAX_TEMPERATURE", "MEASURED_GAMUT_CHANNEL_1_X", "MEASURED_GAMUT_CHANNEL_1_Y",
    "MEASURED_GAMUT_CHANNEL_1_Z", "MEASURED_GAMUT_CHANNEL_2_X", "MEASURED_GAMUT_CHANNEL_2_Y",
    "MEASURED_GAMUT_CHANNEL_2_Z", "MEASURED_GAMUT_CHANNEL_3_X", "MEASURED_GAMUT_CHANNEL_3_Y",
    "MEASURED_GAMUT_CHANNEL_3_Z", "MEASURED_GAMUT_CHANNEL_4_X", "MEASURED_GAMUT_CHANNEL_4_Y",
    "MEASURED_GAMUT_CHANNEL_4_Z", "NIGHTLIGHT_ENABLED", "NODE_COUNT_PORT_1", "NODE_COUNT_PORT_2",
    "NUM_ETHERNET_PHY_REBOOTS", "OPERATING_GAMUT_CHANNEL_1_X", "OPERATING_GAMUT_CHANNEL_1_Y",
    "OPERATING_GAMUT_CHANNEL_1_Z", "OPERATING_GAMUT_CHANNEL_2_X", "OPERATING_GAMUT_CHANNEL_2_Y",
    "OPERATING_GAMUT_CHANNEL_2_Z", "OPERATING_GAMUT_CHANNEL_3_X", "OPERATING_GAMUT_CHANNEL_3_Y",
    "OPERATING_GAMUT_CHANNEL_3_Z", "OPERATING_GAMUT_CHANNEL_4_X", "OPERATING_GAMUT_CHANNEL_4_Y",
    "OPERATING_GAMUT_CHANNEL_4_Z", "PIXEL_RESOLUTION", "BLINKSCAN_THRESHOLD", "POWER_MODE",
    "PORT_1_FUSE_VOLTAGE", "PORT_2_FUSE_VOLTAGE", "POST_RESULT", "POWER_TIME",
    "KTOKEN_FIXTURE_LENGTH_INCHES", "PROXIMITY_ENABLED", "PSU_VOLTAGE_1", "PSU_VOLTAGE_2",
    "PSU_VOLTAGE_3", "PSU_VOLTAGE_4", "REVERSE_PIXEL_DISPLAY_ORDER_ENABLE",
    "SCALE_FACTOR_CHANNEL_1", "SCALE_FACTOR_CHANNEL_2", "SCALE_FACTOR_CHANNEL_3",
    "SCALE_FACTOR_CHANNEL_4", "SCALE_FACTOR_CHANNEL_5", "SCALE_FACTOR_GLOBAL",
    "SCALE_FACTOR_PORT_1", "SCALE_FACTOR_PORT_2", "SEND_VYREX_VER", "SERIAL_NUMBER", "SFT_NUMBER",
    "SFT_VARIANT", "STARTUP_CHANNEL_1", "STARTUP_CHANNEL_2", "STARTUP_CHANNEL_3",
    "STARTUP_CHANNEL_4", "STARTUP_CHANNEL_5", "TC_MEASURED_TEMPERATURE_CHANNEL_1",
    "TC_MEASURED_TEMPERATURE_CHANNEL_2", "TC_MEASURED_TEMPERATURE_CHANNEL_3",
    "TC_MEASURED_TEMPERATURE_CHANNEL_4", "TC_SLOPE_CHANNEL_1_X", "TC_SLOPE_CHANNEL_1_Y",
    "TC_SLOPE_CHANNEL_1_Z", "TC_SLOPE_CHANNEL_2_X", "TC_SLOPE_CHANNEL_2_Y", "TC_SLOPE_CHANNEL_2_Z",
    "TC_SLOPE_CHANNEL_3_X", "TC_SLOPE_CHANNEL_3_Y", "TC_SLOPE_CHANNEL_3_Z", "TC_SLOPE_CHANNEL_4_X",
    "TC_SLOPE_CHANNEL_4_Y", "TC_SLOPE_CHANNEL_4_Z", "TC_SLOPE_CHANNEL_5_X", "TC_SLOPE_CHANNEL_5_Y",
    "TC_SLOPE_CHANNEL_5_Z", "TC_SLOPE_SCALE_FACTOR", "TC_TEMPERATURE_THRESHOLD", "DRIVER_TEMP",
    "RX_OVERRUN", "RTL_NCR", "RTL_CNTR0", "RTL_CNTR1", "RTL_CNTR2", "DRIVER_OUTPUT", "TEMP_RATE",
    "FAULT_FLAGS", "DATASEQ_DISCON_COUNTER", "USE_DHCP", "TEMPERATURE_HIGH",
    "TEMPERATURE_HIGH_CELSIUS", "TEMPERATURE_LOW", "TEMPERATURE_LOW_CELSIUS",
    "THERMAL_SHUTDOWN_ACTIVE", "THERMAL_SHUTDOWN_ENABLED", "UI_MODE", "UPTIME_HOURS",
    "POWERUP_BLINKSCAN", "VITALS_SERVER_ACTIVITY_COUNT", "VITALS_MONITOR_ACTIVITY_COUNT",
    "VITALS_DMX_PACKET_COUNT", "VITALS_V1_COUNT", "VITALS_V2_COUNT", "WATCHDOG_COUNT",
    "WHITE_POINT_OPTIMIZATION", "IPV4_IP_ADDRESS", "IPV4_SUBNET_MASK", "IPV4_DEFAULT_GATEWAY",
    "ARTNET_ENABLE", "SACN_ENABLE", "PORT_1_UNIVERSE", "PORT_2_UNIVERSE", "PORT_3_UNIVERSE",
    "PORT_4_UNIVERSE", "PORT_5_UNIVERSE", "PORT_6_UNIVERSE", "PORT_7_UNIVERSE", "PORT_8_UNIVERSE",
    "PORT_9_UNIVERSE", "PORT_10_UNIVERSE", "PORT_11_UNIVERSE", "PORT_12_UNIVERSE",
    "PORT_13_UNIVERSE", "PORT_14_UNIVERSE", "PORT_15_UNIVERSE", "PORT_16_UNIVERSE",
    "DMX_BREAK_LENGTH", "DMX_MARK", "ZVDMX_BREAK_LENGTH", "ZVDMX_MARK", "RESET_TO_BOOTLOADER",
    "MONITORING_VOLTAGE_1", "MONITORING_CURRENT_1", "MONITORING_FUSE_1", "NUM_PORTS",
    "MONITORING_CURRENT_ADC_1", "CURRENT_0A_ADC_1", "VYREX_RDM_ENABLE", "FIXTURE_NODE_COUNT",
    "ROTATION", "MODEL_ID", "PRODUCT_CATEGORY", "PIXEL_CELL_COUNT", "PHYSICAL_PIXEL_COUNT",
    "NVU_NUM_CH_PER_NODE_PORT1", "NVU_NUM_CH_PER_NODE_PORT2", "FAN_MODE", "VYREX_LIGHTS_PER_PORT",
    "PSU_VOLTAGE", "NETWORK_MODE", "UNICAST_IP_ADDRESS", "START_UP_SHOW",
    "KALVERA_TONALOCK_PROFILE",
]

RDM_LISTED = [
    "RDM_DMX_FOOTPRINT", "RDM_PROXIED_DEVICES", "RDM_PROXIED_DEVICE_COUNT", "RDM_COMMS_STATUS",
    "RDM_PARAMETERS_LIST", "RDM_PARAMETER_DESCRIPTION", "RDM_DEVICE_INFO",
    "RDM_DEVICE_MODEL_DESCRIPTION", "RDM_MANUFACTURE_LABEL", "RDM_DEVICE_LABEL",
    "RDM_FACTORY_DEFAULTS", "RDM_SOFTWARE_VERSION_LABEL", "RDM_BOOTLOADER_VERSION",
    "RDM_BOOTLOADER_VERSION_LABEL", "RDM_DMX_PERSONALITY", "RDM_DMX_PERSONALITY_DESCRIPTION",
    "RDM_DMX_ADDRESS", "RDM_SENSOR_DEFINITIONS", "RDM_SENSOR_DATA", "RDM_DIMMING_CURVE",
    "POWER_ON_LEVEL_EN", "POWER_ON_LEVEL_VALUE", "LOSS_DATA_LEVEL_EN", "LOSS_DATA_LEVEL_VALUE",
    "RDM_DIMMING_CURVE_DESCRIPTION", "RDM_DEVICE_HOURS", "RDM_LAMP_HOURS",
    "RDM_DEVICE_POWER_CYCLES", "RDM_DISPLAY_INVERT", "RDM_PAN_INVERT", "RDM_TILT_INVERT",
    "RDM_PAN_TILT_SWAP", "RDM_IDENTIFY_DEVICE", "RDM_RESET_DEVICE", "RDM_POWER_STATE",
    "WVK_NVU_DISCOVERY_TYPE", "WVK_NUMBER_OF_SUBDEVICES", "WVK_OUTPUT_NETWORK_STATISTICS",
    "WVK_NVU_ERROR_LIST", "WVK_SELF_TEST", "WVK_SETTINGS_HASH",
    "WVK_AVAILABLE_PARAMATERS_LIST_SIZE", "WVK_AVAILABLE_PARAMATERS_LIST",
    "WVK_DATA_RESTORE_PROCESS", "WVK_SERIAL_NUMBER", "WVK_DEVICE_TYPE", "WVK_NVU_BOARD_ID",
    "WVK_DEVICE_SKU", "WVK_MANUFACTURE_DATE", "WVK_NODE_LED_BIN_CODE", "WVK_SFT_VERSION",
    "WVK_NODE_ASSEMBLY_DATA", "WVK_PHYSICAL_PIXEL_COUNT", "WVK_NVU_SENSOR_DATA", "WVK_DEVICE_MODE",
    "WVK_NODE_CURRENT_TEMPERATURE", "WVK_NODE_SESSION_TEMPERATURE_STATISTICS",
    "WVK_TEMPERATURE_STATISTICS", "WVK_NODE_SESSION_THERMAL_SHUTDOWN_STATISTICS",
    "WVK_NODE_THERMAL_SHUTDOWN_STATISTICS", "WVK_NODE_LED_OPEN_STATUS",
    "WVK_NODE_LED_OPEN_TIMESTAMP", "WVK_NODE_LED_SHORTED_STATUS", "WVK_NODE_LED_SHORTED_TIMESTAMP",
    "WVK_NODE_LED_STUCK_STATUS", "WVK_NODE_LED_STUCK_TIMESTAMP", "WVK_NODE_INPUT_VOLTAGE",
    "WVK_NODE_SESSION_INPUT_VOLTAGE_STATISTICS", "WVK_NODE_INTERNAL_RAIL_VOLTAGE",
    "WVK_NODE_SESSION_INTERNAL_RAIL_VOLTAGE_STATISTICS", "WVK_OPERATION_TIME",
    "WVK_POWER_ON_TIMESTAMP", "WVK_SESSION_START_TIMESTAMP", "WVK_RESET_STATISTICS",
    "WVK_POWER_ON_STATISTICS", "WVK_NODE_INPUT_RESOLUTION", "WVK_NODE_DIMMING_CURVE",
    "WVK_NODE_FADE_SPEED", "WVK_NODE_TONALOCK_MODE", "WVK_PIXEL_ORDER", "WVK_PIXEL_CELL_COUNT",
    "WVK_NODE_DMX_FOOTPRINT", "WVK_NODE_STARTUP_CHANNEL_1", "WVK_NODE_STARTUP_CHANNEL_2",
    "WVK_NODE_STARTUP_CHANNEL_3", "WVK_NODE_STARTUP_CHANNEL_4", "WVK_NODE_STARTUP_CHANNEL_5",
    "WVK_ETHERNET_STATISTICS", "WVK_SACN_UNIVERSE", "WVK_MANUFACTURING_LOCK",
    "WVK_ADDRESS_LINE_STATE", "WVK_NVU_0_10V_MODE", "WVK_NVU_INPUT_ROUTING",
    "WVK_NODE_FIXTURE_HIGHLIGHT", "WVK_NVU_CONTRACTOR_TEST_MODE", "WVK_NVU_FIXED_COLOR_MODE",
    "WVK_NVU_FIXED_COLOR_PARAMETERS", "WVK_NVU_POWER_MODE", "WVK_NVU_EXTENDED_POWER_STATE",
    "WVK_ZVDMX_INTEGRITY_MODE", "WVK_NODE_CRI_TARGET_MODE", "SATURATION_BLEND_MODE",
    "WVK_NODE_LED_CHANNEL_MAP", "WVK_NODE_LED_CHEMISTRY", "WVK_NODE_SCALE_CHANNEL_1",
    "WVK_NODE_SCALE_CHANNEL_2", "WVK_NODE_SCALE_CHANNEL_3", "WVK_NODE_SCALE_CHANNEL_4",
    "WVK_NODE_SCALE_CHANNEL_5", "WVK_NODE_THERMAL_SHUTDOWN_ACTIVATE_THRESHOLD",
    "WVK_NODE_THERMAL_SHUTDOWN_DEACTIVATE_THRESHOLD", "PELTO_MANUFACTURER_ID",
    "PELTO_MANUF_UPLOAD_PARAM", "PELTO_STARTUP_COLOR", "PELTO_DIMMING_CURVE", "PELTO_SCALE_FACTOR",
    "PELTO_COLOR_NUMBER", "PELTO_PIXEL_NUMBER", "PELTO_SET_MODE",
]

# Entries of the main map beyond the listed file order, appended at its end.
MAIN_EXTRA = [
    "COLOR_CONTROL_MODE", "DIDEZOZOVU_MODE", "LIVESCAN_ENABLED", "IW_INPUT_MODE", "IWEW_INPUT_MODE",
    "HALF_FULL_MODE", "PORT_1_POWER_ENABLE", "PORT_2_POWER_ENABLE", "DHCP_LEASE_SECONDS",
    "MAC_ADDRESS", "IDENTIFY_ENABLE",
]

# Entries of the RDM map beyond the listed file order, appended at its end.
RDM_EXTRA = [
    "RDM_QUEUED_MESSAGE", "RDM_STATUS_MESSAGES", "RDM_STATUS_ID_DESCRIPTION", "RDM_CLEAR_STATUS_ID",
    "RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD", "RDM_PRODUCT_DETAIL_ID_LIST",
    "RDM_LANGUAGE_CAPABILITIES", "RDM_LANGUAGE", "RDM_SLOT_INFO", "RDM_SLOT_DESCRIPTION",
    "RDM_DEFAULT_SLOT_VALUE", "RDM_RECORD_SENSORS", "RDM_LAMP_STATE", "RDM_LAMP_STRIKES",
    "RDM_LAMP_ON_MODE", "RDM_DISPLAY_LEVEL", "RDM_REAL_TIME_CLOCK", "RDM_PERFORM_SELFTEST",
    "RDM_SELF_TEST_DESCRIPTION", "RDM_CAPTURE_PRESET", "RDM_PRESET_PLAYBACK",
    "WVK_NODE_GAMMA_CORRECTION", "WVK_NODE_PWM_FREQUENCY", "WVK_NVU_PORT_POWER",
    "PELTO_FIRMWARE_CHECKSUM", "PELTO_TEMPERATURE", "PELTO_IDENTIFY",
]

# --- value tables -------------------------------------------------------------

def rng(lo, hi):
    return ("range", lo, hi)

def lst(*pairs):
    return ("list", list(pairs))

FLAG = ("flag",)
ON_OFF = lst(("Disabled", 0), ("Enabled", 1))

LED_CHEMISTRIES = lst(
    ("RGB", 0), ("RGBA", 1), ("RGBW", 2), ("RGBAW", 3), ("RGBWW", 4), ("Tunable White", 5),
    ("RGB Deep Red", 6), ("Warm White", 7), ("Neutral White", 8), ("Cool White", 9), ("Amber", 10),
    ("Daylight", 11), ("RGB Cyan", 12), ("RGBL", 13), ("RGB Mint", 14), ("RGBC", 15),
    ("RGB High Output", 16), ("RGB Wide Gamut", 17), ("RGB Lime", 18), ("RGBW Intensity", 251),
    ("RGBA Intensity", 252), ("Unassigned", 254))
DIMMING_CURVES = lst(("Linear", 1), ("Normal", 2), ("Tungsten", 3))
RESOLUTIONS = lst(("16 bit", 0), ("8 bit", 1))
COLOR_CONTROL_MODES = lst(
    ("Direct", 0), ("Direct Intensity", 1), ("Tonalock", 2), ("Tonalock Direct", 3),
    ("Tonalock Intensity", 4), ("Tonalock CCT", 5), ("Single White", 6), ("Hue Saturation", 7),
    ("Hue Saturation Intensity", 8), ("CCT Intensity", 9), ("CCT Tint", 10), ("xy Intensity", 11))
INPUT_MODES = lst(("Off", 0), ("Three Channel", 1), ("Four Channel", 2), ("Five Channel", 3))
UNIVERSE = rng(0, 63999)
PERCENT_SCALE = rng(0, 255)

# token: (display name, categories, access, values, description)
MAIN = {
    "DEVICE_NAME": ("Device Name", ["settings"], 666, None, "Name of the device, up to 32 characters."),
    "DMX_OFFSET": ("DMX Address", ["address", "settings"], 666, rng(0, 511),
                   "DMX start address of the fixture (stored zero-based, shown one-based)."),
    "DMX_ADDRESS": ("DMX Address", ["address", "settings"], 666, rng(1, 512),
                    "DMX start address of the fixture."),
    "IPV4_IP_ADDRESS": ("IP Address", ["settings"], 666, None, "IPv4 address of the device."),
    "LED_CHEMISTRY": ("LED Chemistry", ["settings", "output"], 664, LED_CHEMISTRIES,
                      "Emitter set fitted to the fixture."),
    "POWER_RAIL_24V": ("24V Rail", ["statistics"], 444, None, "Measured 24 V rail."),
    "CONNECTED_LED_CHEMISTRY": ("Connected LED Chemistry", ["information"], 444, LED_CHEMISTRIES,
                                "Emitter set of the fixtures connected to the supply."),
    "IPV4_SUBNET_MASK": ("Subnet Mask", ["settings"], 666, None, "IPv4 subnet mask."),
    "IPV4_DEFAULT_GATEWAY": ("Default Gateway", ["settings"], 666, None, "IPv4 default gateway."),
    "LIGHT_NUMBER": ("Base Light Number", ["address", "settings"], 666, rng(0, 170),
                     "Number of the first light driven by the supply."),
    "DMX_MODE": ("DMX Mode", ["settings"], 666, lst(("Off", 0), ("DMX In", 1), ("DMX Out", 2)),
                 "Role of the DMX port."),
    "DMX_ENABLED": ("DMX Input", ["settings"], 666, FLAG, "Accept DMX input."),
    "POWER_MODE": ("Power Mode", ["settings"], 666, lst(("Always On", 0), ("Timed", 1), ("Standby", 2)),
                   "How the outputs are powered."),
    "POWER_TIME": ("Power Time", ["settings"], 666, rng(0, 1440), "Minutes the outputs stay powered."),
    "POWERUP_BLINKSCAN": ("Powerup Blinkscan", ["settings"], 666, FLAG, "Scan the lights at power-up."),
    "NUM_PORTS": ("Number of Ports", ["information"], 444, None, "Number of output ports."),
    "KTOKEN_FIXTURE_LENGTH_INCHES": ("Fixture Length", ["information", "settings"], 666, rng(0, 1200),
                                     "Fixture length in inches."),
    "SEND_VYREX_VER": ("Protocol Version", ["settings"], 666,
                       lst(("Vyrex v1", 1), ("Vyrex v2", 2), ("Vyrex v3", 3)),
                       "Protocol version used to send light data."),
    "SCALE_FACTOR_GLOBAL": ("Global Scale Factor", ["output", "settings"], 666, PERCENT_SCALE,
                            "Scale applied to every output."),
    "SCALE_FACTOR_PORT_1": ("Scale Factor Port 1", ["output", "settings"], 666, PERCENT_SCALE,
                            "Scale applied to port 1."),
    "SCALE_FACTOR_PORT_2": ("Scale Factor Port 2", ["output", "settings"], 666, PERCENT_SCALE,
                            "Scale applied to port 2."),
    "PIXEL_RESOLUTION": ("Pixel Resolution", ["output", "settings"], 666, rng(1, 64),
                         "Lights grouped into one addressed pixel."),
    "INPUT_RESOLUTION": ("Resolution", ["output", "settings"], 666, RESOLUTIONS,
                         "Bits per colour channel of the input."),
    "DIMMING_CURVE": ("Dimming Curve", ["output", "settings"], 666, DIMMING_CURVES,
                      "Curve from input level to output."),
    "COLOR_CONTROL_MODE": ("Color Control Mode", ["output", "settings"], 666, COLOR_CONTROL_MODES,
                           "How input channels control the emitters."),
    "DIDEZOZOVU_MODE": ("DidezoZovu Mode", ["output", "settings"], 666,
                        lst(("3-Ch In/4-Ch Out", 1), ("4-Ch In/Out", 9)),
                        "Channel mode of four-emitter fixtures."),
    "ROTATION": ("Rotation", ["settings"], 666, lst(("0", 0), ("90", 1), ("180", 2), ("270", 3)),
                 "Mounting rotation in degrees."),
    "CURRENT_NODE_COUNT": ("Current Node Count", ["information"], 444, None, "Nodes found at the last scan."),
    "FACTORY_NODE_COUNT": ("Factory Node Count", ["information"], 444, None, "Nodes fitted at the factory."),
    "NODE_COUNT_PORT_1": ("Node Count on Port 1", ["information"], 444, None, "Nodes found on port 1."),
    "NODE_COUNT_PORT_2": ("Node Count on Port 2", ["information"], 444, None, "Nodes found on port 2."),
    "NVU_NUM_CH_PER_NODE_PORT1": ("Port 1 Channels per Node", ["output", "settings"], 666, rng(1, 16),
                                  "DMX channels per node on port 1."),
    "NVU_NUM_CH_PER_NODE_PORT2": ("Port 2 Channels per Node", ["output", "settings"], 666, rng(1, 16),
                                  "DMX channels per node on port 2."),
    "VYREX_LIGHTS_PER_PORT": ("Vyrex Output Lights per Port", ["output", "settings"], 666, rng(1, 170),
                              "Lights sent per port."),
    "NETWORK_MODE": ("Network Mode", ["settings"], 666, lst(("Broadcast", 0), ("Unicast", 1)),
                     "How light data is addressed."),
    "UNICAST_IP_ADDRESS": ("Unicast IP Address", ["settings"], 666, None, "Target address in unicast mode."),
    "START_UP_SHOW": ("Start Up Show", ["settings"], 666,
                      lst(("Button 1", 1), ("Button 2", 2), ("Button 3", 3), ("Button 4", 4),
                          ("Button 5", 5), ("Button 6", 6), ("Last Active", 7)),
                      "Scene recalled at power-up."),
    "KALVERA_TONALOCK_PROFILE": ("Kalvera Tonalock Profile", ["output", "settings"], 666, rng(0, 54),
                                 "Fixture colour profile the keypad drives."),
    "UI_MODE": ("Panel Mode", ["settings"], 666,
                lst(("Scenes", 1), ("Scenes and Dimmer", 2), ("Color Select", 3)), "Button layout of the panel."),
    "BUZZER_ENABLED": ("Sound on Keypress", ["settings"], 666, FLAG, "Beep when a button is pressed."),
    "PROXIMITY_ENABLED": ("Proximity Sensor", ["settings"], 666, FLAG, "Wake the panel on approach."),
    "NIGHTLIGHT_ENABLED": ("Night Mode", ["settings"], 666, FLAG, "Dim backlight at night."),
    "LOCK_OUT": ("Panel Lockout", ["settings"], 666, FLAG, "Ignore button presses."),
    "FAN_MODE": ("Fan Speed", ["settings"], 666, lst(("Auto", 0), ("Low", 1), ("High", 2)), "Fan control."),
    "NVU_PROTOCOL_PORT_MAP_VYREX": ("Vyrex Input Routing", ["settings"], 666, rng(0, 3),
                                    "Ports fed by Vyrex input."),
    "NVU_PROTOCOL_PORT_MAP_DMX": ("DMX Input Routing", ["settings"], 666, rng(0, 3), "Ports fed by DMX input."),
    "NVU_PROTOCOL_PORT_MAP_SACN": ("sACN Input Routing", ["settings"], 666, rng(0, 3), "Ports fed by sACN input."),
    "NVU_PROTOCOL_PORT_MAP_INTERNAL_SHOW_BUTTON": ("Internal Show Routing", ["settings"], 666, rng(0, 3),
                                                   "Ports fed by the internal show."),
    "TONALOCK_ENABLED": ("Tonalock", ["output", "settings"], 666, ON_OFF, "Colour calibration on or off."),
    "TONALOCK_INPUT_MODE": ("Qz Input Mode", ["output", "settings"], 666, INPUT_MODES,
                            "Input channels of a calibrated fixture."),
    "TONALOCK_INPUT_MODE_5_CH": ("Qz/Kv Input Mode", ["output", "settings"], 666, INPUT_MODES,
                                 "Input channels of a calibrated five-emitter fixture."),
    # A light is driven only once it holds every "address" and "output" property; those
    # categories therefore hold only what the desktop program's read asks for.
    "IW_INPUT_MODE": ("iW Input Mode", ["settings"], 666, INPUT_MODES,
                      "Input channels of a white fixture."),
    "IWEW_INPUT_MODE": ("iW/eW Input Mode", ["settings"], 666, INPUT_MODES,
                        "Input channels of a white and extended-white fixture."),
    "TONALOCK_CRI_TARGETING": ("Tonalock CRI Targeting", ["output", "settings"], 666, ON_OFF,
                               "Favour colour rendering over output."),
    "WHITE_POINT_OPTIMIZATION": ("White Point Optimization", ["output", "settings"], 666, ON_OFF,
                                 "Optimise the white point."),
    "LED_SPEED": ("LED Speed", ["output", "settings"], 666, lst(("Normal", 0), ("Fast", 1), ("Slow", 2)),
                  "Fade speed of the emitters."),
    "LIVESCAN_ENABLED": ("Livescan", ["settings"], 666, ON_OFF, "Continuous node scan."),
    "PIXEL_CELL_COUNT": ("Pixel Cell Count", ["output", "settings"], 666, rng(1, 64),
                         "Cells one addressed pixel spans."),
    "PHYSICAL_PIXEL_COUNT": ("Physical Pixel Count", ["information"], 444, None, "Pixels fitted."),
    "FIXTURE_NODE_COUNT": ("Fixture Node Count", ["information"], 444, None, "Nodes inside the fixture."),
    "HALF_FULL_MODE": ("Half / Full Mode", ["output", "settings"], 666, lst(("Full", 0), ("Half", 1)),
                       "Drive half or all of the emitters."),
    "FIRMWARE_VERSION": ("Firmware Version", ["information"], 444, None, "Version of the application firmware."),
    "BOOTLOADER_VERSION": ("Bootloader Version", ["information"], 444, None, "Version of the boot loader."),
    "MODEL_ID": ("Model ID", ["information"], 444, None, "Numeric model identifier."),
    "PRODUCT_CATEGORY": ("Product Category", ["information"], 444, None, "Numeric product category."),
    "SERIAL_NUMBER": ("Serial Number", ["information"], 444, None, "Serial number of the device."),
    "SFT_NUMBER": ("SFT Number", ["information"], 444, None, "Software family number."),
    "SFT_VARIANT": ("SFT Variant", ["information"], 444, None, "Software family variant."),
    "NVU_PERSONALITY": ("NVU Personality", ["information"], 444, None, "Personality of the supply."),
    "KEYPAD_PERSONALITY": ("Personality", ["information"], 444, None, "Personality of the keypad."),
    "USE_DHCP": ("Use DHCP", ["settings"], 666, FLAG, "Obtain the address by DHCP."),
    "ARTNET_ENABLE": ("Art-Net Input", ["settings"], 666, FLAG, "Accept Art-Net input."),
    "SACN_ENABLE": ("sACN Input", ["settings"], 666, FLAG, "Accept sACN input."),
    "REVERSE_PIXEL_DISPLAY_ORDER_ENABLE": ("Reverse Pixel Order", ["settings"], 666, FLAG,
                                           "Address the pixels from the far end."),
    "CURRENT_TEMPERATURE": ("Current Temperature", ["statistics"], 444, None, "Temperature now."),
    "CURRENT_TEMPERATURE_CELSIUS": ("Current Temperature", ["statistics"], 444, None,
                                    "Temperature now, in degrees Celsius."),
    "FIXTURE_RUNTIME_HOURS": ("Fixture Runtime", ["statistics"], 444, None, "Hours of operation."),
    "FIXTURE_RUNTIME": ("Fixture Runtime", ["statistics"], 444, None, "Operating time."),
    "TEMPERATURE_HIGH": ("Temperature High", ["settings"], 666, rng(0, 255), "Upper temperature limit."),
    "TEMPERATURE_HIGH_CELSIUS": ("Temperature High", ["settings"], 666, rng(0, 125),
                                 "Upper temperature limit in degrees Celsius."),
    "TEMPERATURE_LOW": ("Temperature Low", ["settings"], 666, rng(0, 255), "Lower temperature limit."),
    "TEMPERATURE_LOW_CELSIUS": ("Temperature Low", ["settings"], 666, rng(0, 125),
                                "Lower temperature limit in degrees Celsius."),
    "DMX_BREAK_LENGTH": ("Break Length", ["output", "settings"], 666, rng(88, 1000), "DMX break in microseconds."),
    "ZVDMX_BREAK_LENGTH": ("Break Length", ["output", "settings"], 666, rng(88, 1000),
                           "Node bus break in microseconds."),
    "DMX_MARK": ("Mark After Break", ["output", "settings"], 666, rng(8, 1000), "DMX mark in microseconds."),
    "ZVDMX_MARK": ("Mark After Break", ["output", "settings"], 666, rng(8, 1000), "Node bus mark in microseconds."),
    "POST_RESULT": ("Self Test", ["information"], 444, None, "Result of the power-on self test."),
    "UPTIME_HOURS": ("Uptime Hours", ["statistics"], 444, None, "Hours since power-up."),
    "BOOTLOADER_ENTRY_KEY": ("Bootloader Entry Key", ["other"], 222, None, "Key that starts the boot loader."),
    "RESET_TO_BOOTLOADER": ("Reset to Bootloader", ["other"], 222, None, "Restart into the boot loader."),
    "DATA_PACKET_COUNTER_RESET": ("Reset Packet Counter", ["other"], 222, None, "Clear the packet counter."),
    "MAC_ADDRESS": ("MAC Address", ["information"], 444, None, "Hardware address of the network port."),
    "IDENTIFY_ENABLE": ("Identify", ["other"], 666, FLAG, "Flash the device to find it."),
}

for n in range(1, 6):
    MAIN[f"STARTUP_CHANNEL_{n}"] = (f"Startup Channel {n}", ["settings"], 666, rng(0, 255),
                                    f"Level of channel {n} at power-up.")
    MAIN[f"SCALE_FACTOR_CHANNEL_{n}"] = (f"Channel {n} Scale Factor", ["output", "settings"], 666, PERCENT_SCALE,
                                         f"Scale applied to channel {n}.")
for n in range(1, 17):
    MAIN[f"PORT_{n}_UNIVERSE"] = (f"Port {n} Universe", ["settings"], 666, UNIVERSE,
                                  f"Universe received on port {n}.")
for n in range(1, 6):
    for axis in "XYZ":
        MAIN[f"TC_SLOPE_CHANNEL_{n}_{axis}"] = (f"TC Slope Channel {n} {axis}", ["other"], 664, rng(-128, 127),
                                                f"Temperature compensation slope, channel {n}, {axis}.")

# RDM map: token: (display name, categories, access, values, description, parameter id, payload bits)
RDM = {
    "RDM_DIMMING_CURVE": ("Dimming Curve", ["output", "settings"], 666, DIMMING_CURVES,
                          "Curve from input level to output.", 835, 16),
    "RDM_DMX_FOOTPRINT": ("DMX Footprint", ["information"], 444,
                          lst(("No DMX Channels", 0), ("All White", 1), ("RGB", 3), ("RGBW", 4)),
                          "DMX channels the fixture uses.", 0, 128),
    "PELTO_STARTUP_COLOR": ("Startup Colors", ["settings"], 666, None,
                            "Levels of channels 1 to 4 at power-up, channel 1 most significant.", 40993, 32),
    "RDM_PROXIED_DEVICES": ("Proxied Devices", ["information"], 444, None, "Devices behind this proxy.", 0x0010, 256),
    "RDM_PROXIED_DEVICE_COUNT": ("Proxied Device Count", ["information"], 444, None, "Number of proxied devices.",
                                 0x0011, 24),
    "RDM_COMMS_STATUS": ("Communication Status", ["statistics"], 444, None, "RDM error counters.", 0x0015, 48),
    "RDM_PARAMETERS_LIST": ("Supported Parameters", ["information"], 444, None, "Parameters the device supports.",
                            0x0050, 256),
    "RDM_PARAMETER_DESCRIPTION": ("Parameter Description", ["information"], 444, None,
                                  "Description of a manufacturer parameter.", 0x0051, 256),
    "RDM_DEVICE_INFO": ("Device Info", ["information"], 444, None,
                        "Product code of the device (model, product and firmware family).", 0x0060, 152),
    "RDM_DEVICE_MODEL_DESCRIPTION": ("Device Model Description", ["information"], 444, None,
                                     "Model name reported by the device.", 0x0080, 256),
    "RDM_MANUFACTURE_LABEL": ("Manufacturer Label", ["information"], 444, None, "Maker name.", 0x0081, 256),
    "RDM_DEVICE_LABEL": ("Device Name", ["settings"], 666, None, "Name of the device, up to 32 characters.",
                         0x0082, 256),
    "RDM_FACTORY_DEFAULTS": ("Factory Defaults", ["other"], 666, FLAG, "Restore the factory settings.", 0x0090, 8),
    "RDM_SOFTWARE_VERSION_LABEL": ("Firmware Version", ["information"], 444, None,
                                   "Version of the application firmware.", 0x00C0, 256),
    "RDM_BOOTLOADER_VERSION": ("Bootloader Version ID", ["information"], 444, None, "Boot loader version number.",
                               0x00C1, 32),
    "RDM_BOOTLOADER_VERSION_LABEL": ("Bootloader Version", ["information"], 444, None, "Version of the boot loader.",
                                     0x00C2, 256),
    "RDM_DMX_PERSONALITY": ("DMX Personality", ["output", "settings"], 666,
                            lst(("1 Channel", 1), ("3 Channel", 2), ("4 Channel", 3), ("5 Channel", 4)),
                            "Channel layout the fixture answers.", 0x00E0, 16),
    "RDM_DMX_PERSONALITY_DESCRIPTION": ("DMX Personality Description", ["information"], 444, None,
                                        "Name of a personality.", 0x00E1, 256),
    "RDM_DMX_ADDRESS": ("DMX Address", ["address", "settings"], 666, rng(1, 512), "DMX start address of the fixture.",
                        0x00F0, 16),
    "RDM_SENSOR_DEFINITIONS": ("Sensor Definitions", ["information"], 444, None, "Sensors of the device.", 0x0200, 256),
    "RDM_SENSOR_DATA": ("Sensor Data", ["statistics"], 444, None, "Current sensor reading.", 0x0201, 72),
    "POWER_ON_LEVEL_EN": ("Power On Level Enable", ["settings"], 666, ON_OFF, "Use a fixed level at power-up.",
                          0x8010, 8),
    "POWER_ON_LEVEL_VALUE": ("Power On Level", ["settings"], 666, rng(0, 255), "Level at power-up.", 0x8011, 8),
    "LOSS_DATA_LEVEL_EN": ("Loss of Data Level Enable", ["settings"], 666, ON_OFF, "Use a fixed level without data.",
                           0x8012, 8),
    "LOSS_DATA_LEVEL_VALUE": ("Loss of Data Level", ["settings"], 666, rng(0, 255), "Level without data.", 0x8013, 8),
    "RDM_DIMMING_CURVE_DESCRIPTION": ("Dimming Curve Description", ["information"], 444, None, "Name of a curve.",
                                      0x0344, 256),
    "RDM_DEVICE_HOURS": ("Device Hours", ["statistics"], 444, None, "Hours of operation.", 0x0400, 32),
    "RDM_LAMP_HOURS": ("Lamp Hours", ["statistics"], 444, None, "Hours the emitters were on.", 0x0401, 32),
    "RDM_DEVICE_POWER_CYCLES": ("Power Cycles", ["statistics"], 444, None, "Number of power-ups.", 0x0405, 32),
    "RDM_DISPLAY_INVERT": ("Display Invert", ["settings"], 666, lst(("Off", 0), ("On", 1), ("Auto", 2)),
                           "Turn the display upside down.", 0x0500, 8),
    "RDM_PAN_INVERT": ("Pan Invert", ["settings"], 666, ON_OFF, "Reverse the pan direction.", 0x0600, 8),
    "RDM_TILT_INVERT": ("Tilt Invert", ["settings"], 666, ON_OFF, "Reverse the tilt direction.", 0x0601, 8),
    "RDM_PAN_TILT_SWAP": ("Pan Tilt Swap", ["settings"], 666, ON_OFF, "Swap pan and tilt.", 0x0602, 8),
    "RDM_IDENTIFY_DEVICE": ("Identify Device", ["other"], 666, FLAG, "Flash the device to find it.", 0x1000, 8),
    "RDM_RESET_DEVICE": ("Reset Device", ["other"], 222, None, "Restart the device.", 0x1001, 8),
    "RDM_POWER_STATE": ("Power State", ["settings"], 666,
                        lst(("Full Off", 0), ("Shutdown", 1), ("Standby", 2), ("Normal", 255)),
                        "Power state of the device.", 0x1010, 8),
    "WVK_NODE_STARTUP_CHANNEL_1": None,  # filled below
    "WVK_SACN_UNIVERSE": ("sACN Universe", ["settings"], 666, rng(1, 63999), "Universe received over sACN.",
                          0x8101, 32),
    "WVK_DEVICE_SKU": ("Device SKU", ["information"], 444, None, "Stock-keeping unit of the device.", 0x8102, 256),
    "WVK_SFT_VERSION": ("SFT Version", ["information"], 444, None, "Software family and version.", 0x8103, 128),
    "WVK_SERIAL_NUMBER": ("Serial Number", ["information"], 444, None, "Serial number of the device.", 0x8104, 48),
    "WVK_PIXEL_ORDER": ("Pixel Order", ["output", "settings"], 666, lst(("Forward", 0), ("Reverse", 1)),
                        "Order in which pixels are addressed.", 0x8105, 8),
    "WVK_PIXEL_CELL_COUNT": ("Pixel Cell Count", ["output", "settings"], 666, rng(1, 64),
                             "Cells one addressed pixel spans.", 0x8106, 8),
    "WVK_PHYSICAL_PIXEL_COUNT": ("Physical Pixel Count", ["information"], 444, None, "Pixels fitted.", 0x8107, 16),
    "WVK_NODE_TONALOCK_MODE": ("Tonalock", ["output", "settings"], 666, ON_OFF, "Colour calibration on or off.",
                               0x8108, 8),
    "WVK_NODE_DIMMING_CURVE": ("Node Dimming Curve", ["settings"], 666, DIMMING_CURVES,
                               "Curve from input level to output of a node.", 0x8109, 8),
    "WVK_NODE_INPUT_RESOLUTION": ("Resolution", ["output", "settings"], 666, RESOLUTIONS,
                                  "Bits per colour channel of the input.", 0x810A, 8),
    "WVK_NODE_FADE_SPEED": ("LED Speed", ["output", "settings"], 666, lst(("Normal", 0), ("Fast", 1), ("Slow", 2)),
                            "Fade speed of the emitters.", 0x810B, 8),
    "WVK_NODE_LED_CHEMISTRY": ("LED Chemistry", ["settings", "output"], 664, LED_CHEMISTRIES,
                               "Emitter set fitted to the fixture.", 0x810C, 8),
    "WVK_NODE_CURRENT_TEMPERATURE": ("Current Temperature", ["statistics"], 444, None, "Temperature now.",
                                     0x810D, 16),
    "WVK_NVU_POWER_MODE": ("NVU Power Mode", ["settings"], 666, lst(("Always On", 0), ("Timed", 1), ("Standby", 2)),
                           "How the supply powers its outputs.", 0x810E, 8),
    "WVK_NVU_EXTENDED_POWER_STATE": ("NVU Extended Power State", ["information"], 444,
                                     lst(("Off", 0), ("On", 1), ("Fault", 2)), "Power state of the outputs.",
                                     0x810F, 8),
    "WVK_NVU_0_10V_MODE": ("0-10v Mode", ["settings"], 666, lst(("Off", 0), ("Dimmer", 1), ("Scene Select", 2)),
                           "Use of the 0-10 V input.", 0x8110, 8),
    "WVK_NVU_FIXED_COLOR_MODE": ("Fixed Color Mode", ["output", "settings"], 666, ON_OFF,
                                 "Output a fixed colour without input.", 0x8111, 8),
    "WVK_NVU_CONTRACTOR_TEST_MODE": ("Contractor Test Mode", ["settings"], 666, ON_OFF,
                                     "Cycle colours for an installation check.", 0x8112, 8),
    "WVK_SELF_TEST": ("Self Test", ["information"], 444, None, "Result of the self test.", 0x8113, 8),
    "WVK_DEVICE_MODE": ("Device Mode", ["information"], 444,
                        lst(("Normal", "NORMAL"), ("Boot Loader", "BOOT"), ("Update", "UPDATE")),
                        "Operating mode of the device.", 0x8114, 8),
    "SATURATION_BLEND_MODE": ("Saturation Optimization", ["output", "settings"], 666, ON_OFF,
                              "Blend saturated colours for output.", 0x8115, 8),
    "WVK_NVU_INPUT_ROUTING": ("NVU Input Routing", ["settings"], 666, rng(0, 15), "Inputs routed to the ports.",
                              0x8116, 8),
    "WVK_MANUFACTURING_LOCK": ("Manufacturing Lock", ["other"], 444, ON_OFF, "Factory lock of the settings.",
                               0x8117, 1),
    "PELTO_SCALE_FACTOR": ("Scale Factor", ["output", "settings"], 666, PERCENT_SCALE, "Output scale.", 0xA022, 8),
    "PELTO_DIMMING_CURVE": ("Pelto Dimming Curve", ["output", "settings"], 666, DIMMING_CURVES,
                            "Curve from input level to output.", 0xA023, 8),
    "PELTO_SET_MODE": ("Set Mode", ["settings"], 666, lst(("Run", 0), ("Setup", 1)), "Operating mode.", 0xA027, 8),
    "PELTO_MANUFACTURER_ID": ("Manufacturer ID", ["information"], 444, None, "Maker id of the device.", 0xA020, 16),
}
del RDM["WVK_NODE_STARTUP_CHANNEL_1"]
for n in range(1, 6):
    RDM[f"WVK_NODE_STARTUP_CHANNEL_{n}"] = (f"Startup Channel {n}", ["settings"], 666, rng(0, 100),
                                            f"Level of channel {n} at power-up, in percent.", 0x8120 + n, 8)
    RDM[f"WVK_NODE_SCALE_CHANNEL_{n}"] = (f"Scale Channel {n}", ["output", "settings"], 666, PERCENT_SCALE,
                                          f"Scale applied to channel {n} of a node.", 0x8130 + n, 8)

# --- derived entries ----------------------------------------------------------

WORDS = {
    "DMX": "DMX", "IP": "IP", "LED": "LED", "CRI": "CRI", "NVU": "NVU", "RPM": "RPM", "ADC": "ADC", "SFT": "SFT",
    "DHCP": "DHCP", "UI": "UI", "RX": "RX", "ENET": "Ethernet", "PHY": "PHY", "RTL": "RTL", "NCR": "NCR",
    "ZVDMX": "Node Bus", "SACN": "sACN", "ARTNET": "Art-Net", "VYREX": "Vyrex", "IPV4": "IPv4", "ID": "ID",
    "Q": "Queue", "US": "us", "DLY": "Delay", "CNTR0": "Counter 0", "CNTR1": "Counter 1", "CNTR2": "Counter 2",
    "SN": "SN", "MILLIVOLT": "Millivolt", "FANVPOS": "Fan V+", "VPOS": "V+", "GRN": "Green", "BLU": "Blue",
    "MILLISECS": "ms", "SECS": "s", "TC": "TC", "PSU": "PSU", "RDM": "RDM", "SKU": "SKU", "0": "0",
    "PARAMATERS": "Parameters", "DATASEQ": "Data Sequence", "DISCON": "Disconnect", "NUM": "Number of",
}
PREFIXES = ("KGET_", "KTOKEN_", "WVK_", "RDM_")
STATISTIC_WORDS = ("COUNT", "COUNTER", "TEMPERATURE", "VOLTAGE", "RUNTIME", "LATENCY", "ERRORS", "PACKETS",
                   "UPTIME", "RPM", "MILLIVOLT", "CYCLES", "TEMP", "ACKS", "REBOOTS", "OVERRUN", "STATISTICS",
                   "SKIPPED", "CURRENT", "FUSE", "TIMESTAMP", "STATUS", "DATA", "RAIL", "HOURS", "TIME")
INFORMATION_WORDS = ("VERSION", "SERIAL", "MANUFACTURING", "MANUFACTURE", "MODEL", "GAMUT", "POST", "BOARD",
                     "CATEGORY", "NUM", "TYPE", "HASH", "LIST", "SIZE", "BIN", "ASSEMBLY", "DESCRIPTION",
                     "CAPABILITIES", "INFO", "LABEL", "MAX", "SENSOR", "POSITION", "DIP", "ON")


def display_name(token):
    for prefix in PREFIXES:
        if token.startswith(prefix):
            token = token[len(prefix):]
    words = []
    for word in token.split("_"):
        if word in WORDS:
            words.append(WORDS[word])
        elif re.match(r"^[0-9]+[A-Z]*$", word) or re.match(r"^[0-9]+V", word):
            words.append(word)
        else:
            words.append(word.capitalize())
    return " ".join(w for w in words if w)


def derived(token):
    words = token.split("_")
    if token.endswith("_ENABLED") or token.endswith("_ENABLE"):
        return (display_name(token), ["settings"], 666, FLAG, f"{display_name(token)} on or off.")
    if any(w in STATISTIC_WORDS for w in words):
        return (display_name(token), ["statistics"], 444, None, f"{display_name(token)} reported by the device.")
    if any(w in INFORMATION_WORDS for w in words):
        return (display_name(token), ["information"], 444, None, f"{display_name(token)} of the device.")
    return (display_name(token), ["settings"], 666, None, f"{display_name(token)} setting.")


STANDARD_PIDS = {
    "RDM_QUEUED_MESSAGE": 0x0020, "RDM_STATUS_MESSAGES": 0x0030, "RDM_STATUS_ID_DESCRIPTION": 0x0031,
    "RDM_CLEAR_STATUS_ID": 0x0032, "RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD": 0x0033,
    "RDM_PRODUCT_DETAIL_ID_LIST": 0x0070, "RDM_LANGUAGE_CAPABILITIES": 0x00A0, "RDM_LANGUAGE": 0x00B0,
    "RDM_SLOT_INFO": 0x0120, "RDM_SLOT_DESCRIPTION": 0x0121, "RDM_DEFAULT_SLOT_VALUE": 0x0122,
    "RDM_RECORD_SENSORS": 0x0202, "RDM_LAMP_STATE": 0x0402, "RDM_LAMP_STRIKES": 0x0403,
    "RDM_LAMP_ON_MODE": 0x0404, "RDM_DISPLAY_LEVEL": 0x0501, "RDM_REAL_TIME_CLOCK": 0x0603,
    "RDM_PERFORM_SELFTEST": 0x1020, "RDM_SELF_TEST_DESCRIPTION": 0x1021, "RDM_CAPTURE_PRESET": 0x1030,
    "RDM_PRESET_PLAYBACK": 0x1031,
}

# Display names that name no property on purpose: the settings page gives them rows of its own.
RESERVED_NAMES = {"Buttons Enabled", "Open Configuration File", "Save Configuration File",
                  "Factory Default Settings", "VYREX_UNIVERSE", "Date and Time", "Latitude", "Longitude",
                  "Time Zone", "Product Name", "Production Date", "Active Show", "Memory", "Driver Version"}
# Display names that two entries of the main map share on purpose.
MAIN_SHARED = {"DMX Address", "Current Temperature", "Fixture Runtime", "Temperature High", "Temperature Low",
               "Break Length", "Mark After Break"}


def values_json(values):
    if values is None:
        return []
    if values[0] == "range":
        return [{"min": values[1]}, {"max": values[2]}]
    if values[0] == "list":
        return [{"name": name, "value": value} for name, value in values[1]]
    return []


def entry_json(token, spec, rdm_spec=None):
    name, categories, access, values, description = spec[:5]
    entry = {"tokenName": token, "stringName": name, "description": description, "comments": "",
             "category": categories, "access": access, "values": values_json(values)}
    if values == FLAG:
        entry["flag"] = True
    if rdm_spec is not None:
        entry["parameterID"], entry["payloadSize"] = rdm_spec
    return entry


def build_main():
    entries = []
    for token in MAIN_LISTED + MAIN_EXTRA:
        entries.append(entry_json(token, MAIN.get(token) or derived(token)))
    return entries


def build_rdm():
    entries = []
    next_wvk, next_pelto = 0x8200, 0xA030
    for token in RDM_LISTED + RDM_EXTRA:
        spec = RDM.get(token)
        if spec is None:
            base = derived(token)
            if token in STANDARD_PIDS:
                pid = STANDARD_PIDS[token]
            elif token.startswith("PELTO_"):
                pid, next_pelto = next_pelto, next_pelto + 1
            else:
                pid, next_wvk = next_wvk, next_wvk + 1
            spec = base + (pid, 16)
        entries.append(entry_json(token, spec, spec[5:7]))
    return entries


def check_names(main, rdm):
    seen = {}
    for entry in main:
        name = entry["stringName"]
        if name in seen and name not in MAIN_SHARED:
            sys.exit(f"display name {name!r} of {entry['tokenName']} already used by {seen[name]}")
        seen[name] = entry["tokenName"]
    rdm_seen = {}
    for entry in rdm:
        name = entry["stringName"]
        if name in rdm_seen:
            sys.exit(f"RDM display name {name!r} of {entry['tokenName']} already used by {rdm_seen[name]}")
        rdm_seen[name] = entry["tokenName"]
    for entry in main + rdm:
        if entry["stringName"] in RESERVED_NAMES:
            sys.exit(f"display name {entry['stringName']!r} is reserved")
    shared = sorted(set(seen) & set(rdm_seen))
    return shared


# Token numbers of the main map: the devices that answer property Gets know a
# property by a 16-bit token, here its position in the map plus a base.
TOKEN_BASE = 0x0100


def token_number(token):
    return TOKEN_BASE + (MAIN_LISTED + MAIN_EXTRA).index(token)


def rdm_pid(token, rdm_entries):
    for entry in rdm_entries:
        if entry["tokenName"] == token:
            return entry["parameterID"]
    sys.exit(f"unknown RDM token {token}")

# --- device descriptions ------------------------------------------------------

VERIFIED = [{"Verified": True, "Verified By": "Commissioning QA", "Verified Date": "2026-11-02"}]

SUPPLY_TOKENS = [
    "IPV4_SUBNET_MASK", "IPV4_DEFAULT_GATEWAY", "USE_DHCP", "FIRMWARE_VERSION", "BOOTLOADER_VERSION",
    "SERIAL_NUMBER", "NUM_PORTS", "PORT_1_UNIVERSE", "PORT_2_UNIVERSE", "PORT_3_UNIVERSE", "PORT_4_UNIVERSE",
    "DMX_MODE", "DMX_ENABLED", "POWER_MODE", "POWER_TIME", "POWERUP_BLINKSCAN", "SEND_VYREX_VER",
    "SCALE_FACTOR_GLOBAL", "SCALE_FACTOR_PORT_1", "SCALE_FACTOR_PORT_2", "PIXEL_RESOLUTION", "INPUT_RESOLUTION",
    "LIGHT_NUMBER", "DMX_OFFSET", "CURRENT_NODE_COUNT", "FACTORY_NODE_COUNT", "NODE_COUNT_PORT_1",
    "NODE_COUNT_PORT_2", "NVU_NUM_CH_PER_NODE_PORT1", "NVU_NUM_CH_PER_NODE_PORT2", "NVU_PROTOCOL_PORT_MAP_VYREX",
    "NVU_PROTOCOL_PORT_MAP_DMX", "NVU_PROTOCOL_PORT_MAP_SACN", "NVU_PROTOCOL_PORT_MAP_INTERNAL_SHOW_BUTTON",
    "VYREX_LIGHTS_PER_PORT", "UPTIME_HOURS", "WATCHDOG_COUNT", "POWER_RAIL_24V", "POWER_RAIL_5V", "PSU_VOLTAGE",
    "AVERAGE_TEMPERATURE", "NVU_PERSONALITY", "NVU_INPUT_PROTOCOLS", "ARTNET_ENABLE", "SACN_ENABLE", "FAN_MODE",
    "MODEL_ID", "PRODUCT_CATEGORY", "LED_CHEMISTRY", "CONNECTED_LED_CHEMISTRY", "DIMMING_CURVE",
    "COLOR_CONTROL_MODE", "DIDEZOZOVU_MODE", "ROTATION", "KTOKEN_FIXTURE_LENGTH_INCHES", "NETWORK_MODE",
    "START_UP_SHOW", "KALVERA_TONALOCK_PROFILE", "MAC_ADDRESS",
] + [f"SCALE_FACTOR_CHANNEL_{n}" for n in range(1, 5)] + [f"STARTUP_CHANNEL_{n}" for n in range(1, 6)]

ETHERNET_TOKENS = [
    "IPV4_SUBNET_MASK", "IPV4_DEFAULT_GATEWAY", "USE_DHCP", "FIRMWARE_VERSION", "BOOTLOADER_VERSION",
    "SERIAL_NUMBER", "NUM_PORTS", "ARTNET_ENABLE", "SACN_ENABLE", "DMX_BREAK_LENGTH", "DMX_MARK",
    "ANNOUNCE_ENABLE", "ANNOUNCE_INTERVAL", "ENET_INT_COUNT", "ENET_RX_PACKETS_COUNT", "ENET_RX_ERRORS_COUNT",
    "ENET_WATCHDOG_ENABLE", "ENET_WATCHDOG_SECONDS", "NO_DATA_ENABLE", "NO_DATA_TIMEOUT_SECS", "UPTIME_HOURS",
    "NETWORK_MODE", "UNICAST_IP_ADDRESS", "MAC_ADDRESS", "MODEL_ID",
] + [f"PORT_{n}_UNIVERSE" for n in range(1, 17)]

ETHERNET_FIXTURE_TOKENS = [
    "IPV4_SUBNET_MASK", "IPV4_DEFAULT_GATEWAY", "USE_DHCP", "FIRMWARE_VERSION", "BOOTLOADER_VERSION",
    "SERIAL_NUMBER", "DMX_OFFSET", "LED_CHEMISTRY", "DIMMING_CURVE", "INPUT_RESOLUTION", "PIXEL_CELL_COUNT",
    "PHYSICAL_PIXEL_COUNT", "REVERSE_PIXEL_DISPLAY_ORDER_ENABLE", "ROTATION", "KTOKEN_FIXTURE_LENGTH_INCHES",
    "PORT_1_UNIVERSE", "SEND_VYREX_VER", "CURRENT_TEMPERATURE", "MAX_TEMPERATURE", "MODEL_ID", "MAC_ADDRESS",
] + [f"STARTUP_CHANNEL_{n}" for n in range(1, 5)]

KEYPAD_TOKENS = [
    "IPV4_SUBNET_MASK", "IPV4_DEFAULT_GATEWAY", "FIRMWARE_VERSION", "UI_MODE", "START_UP_SHOW",
    "KALVERA_TONALOCK_PROFILE", "BUZZER_ENABLED", "NIGHTLIGHT_ENABLED", "LOCK_OUT", "PROXIMITY_ENABLED",
    "NETWORK_MODE", "UNICAST_IP_ADDRESS", "SEND_VYREX_VER", "VYREX_LIGHTS_PER_PORT", "ACTIVE_BUTTON",
    "KEYPAD_PERSONALITY", "MAC_ADDRESS",
]

# EEPROM addresses of the fixtures on the node bus; a value wider than a byte
# has one address per byte, least significant byte at the lowest address.
FIXTURE_EEPROM = [
    ("FIRMWARE_VERSION", [16, 17]), ("SFT_NUMBER", [18, 19]), ("FIXTURE_RUNTIME_HOURS", [20, 21, 22, 23]),
    ("CURRENT_TEMPERATURE", [24]), ("MAX_TEMPERATURE", [25]), ("MODEL_ID", [26]), ("PRODUCT_CATEGORY", [27]),
    ("DMX_OFFSET", [64, 65]), ("LED_CHEMISTRY", [66]), ("DIMMING_CURVE", [67]), ("INPUT_RESOLUTION", [68]),
    ("COLOR_CONTROL_MODE", [69]), ("STARTUP_CHANNEL_1", [70]), ("STARTUP_CHANNEL_2", [71]),
    ("STARTUP_CHANNEL_3", [72]), ("STARTUP_CHANNEL_4", [73]), ("STARTUP_CHANNEL_5", [74]),
    ("SCALE_FACTOR_CHANNEL_1", [75]), ("SCALE_FACTOR_CHANNEL_2", [76]), ("SCALE_FACTOR_CHANNEL_3", [77]),
    ("SCALE_FACTOR_CHANNEL_4", [78]), ("SCALE_FACTOR_CHANNEL_5", [79]), ("TONALOCK_ENABLED", [80]),
    ("TONALOCK_INPUT_MODE", [81]), ("TONALOCK_INPUT_MODE_5_CH", [82]), ("TONALOCK_CRI_TARGETING", [83]),
    ("WHITE_POINT_OPTIMIZATION", [84]), ("LED_SPEED", [85]), ("LIVESCAN_ENABLED", [86]),
    ("PIXEL_CELL_COUNT", [87]), ("PHYSICAL_PIXEL_COUNT", [88]), ("FIXTURE_NODE_COUNT", [89]),
    ("HALF_FULL_MODE", [90]), ("IW_INPUT_MODE", [91]), ("IWEW_INPUT_MODE", [92]), ("DIDEZOZOVU_MODE", [93]),
]

RDM_FIXTURE_TOKENS = [
    "RDM_DEVICE_INFO", "RDM_DEVICE_MODEL_DESCRIPTION", "RDM_SOFTWARE_VERSION_LABEL",
    "RDM_BOOTLOADER_VERSION_LABEL", "RDM_DMX_ADDRESS", "RDM_DMX_PERSONALITY", "RDM_IDENTIFY_DEVICE",
    "RDM_DEVICE_HOURS", "RDM_DEVICE_LABEL",
]
PELTO_TOKENS = [
    "RDM_DIMMING_CURVE", "PELTO_STARTUP_COLOR", "PELTO_SCALE_FACTOR", "PELTO_SET_MODE", "PELTO_COLOR_NUMBER",
    "PELTO_PIXEL_NUMBER", "PELTO_MANUFACTURER_ID", "RDM_DISPLAY_INVERT",
]
FLOOD_TOKENS = [
    "RDM_DIMMING_CURVE", "RDM_PAN_INVERT", "RDM_TILT_INVERT", "RDM_PAN_TILT_SWAP", "RDM_LAMP_HOURS",
    "RDM_SENSOR_DATA", "SATURATION_BLEND_MODE",
]
WVK_TOKENS = [
    "RDM_DEVICE_INFO", "RDM_DEVICE_MODEL_DESCRIPTION", "RDM_SOFTWARE_VERSION_LABEL", "RDM_DMX_ADDRESS",
    "WVK_SERIAL_NUMBER", "WVK_SFT_VERSION", "WVK_DEVICE_SKU", "WVK_DEVICE_MODE", "WVK_NODE_CURRENT_TEMPERATURE",
]
WVK_DRIVER_TOKENS = [
    "WVK_NODE_DIMMING_CURVE", "WVK_NODE_INPUT_RESOLUTION", "WVK_NODE_FADE_SPEED", "WVK_NODE_TONALOCK_MODE",
    "WVK_PIXEL_ORDER", "WVK_PIXEL_CELL_COUNT", "WVK_PHYSICAL_PIXEL_COUNT", "WVK_NODE_LED_CHEMISTRY",
    "WVK_SACN_UNIVERSE", "SATURATION_BLEND_MODE",
] + [f"WVK_NODE_STARTUP_CHANNEL_{n}" for n in range(1, 6)] + [f"WVK_NODE_SCALE_CHANNEL_{n}" for n in range(1, 6)]
WVK_NVU_TOKENS = [
    "WVK_NVU_POWER_MODE", "WVK_NVU_EXTENDED_POWER_STATE", "WVK_NVU_0_10V_MODE", "WVK_NVU_FIXED_COLOR_MODE",
    "WVK_NVU_CONTRACTOR_TEST_MODE", "WVK_NVU_INPUT_ROUTING", "WVK_SACN_UNIVERSE", "WVK_SELF_TEST",
]


def main_map(tokens, discovered=("DEVICE_NAME", "IPV4_IP_ADDRESS")):
    # Name and address of an Ethernet device come from its discovery reply.
    entries = [{"name": token} for token in discovered]
    for entry in entries:
        entry["address"] = 0
    entries += [{"name": token, "address": token_number(token)} for token in tokens]
    return entries


def rdm_map(tokens, rdm_entries):
    return [{"name": token, "address": rdm_pid(token, rdm_entries)} for token in tokens]


def eeprom_map(skip=()):
    return [{"name": token, "address": addresses} for token, addresses in FIXTURE_EEPROM if token not in skip]


def plain(start, end):
    return {"start": start, "end": end}


def variant(start, end, code):
    return {"start": start, "end": end, "productCode": code}


def description(kind, name, ranges, memory_map, **extra):
    document = {"DeviceType": kind, "DeviceName": name, "SerialNumberRanges": ranges, "MemoryMap": memory_map,
                "FileVerification": VERIFIED}
    document.update(extra)
    return document


def static(name, value):
    return {"name": name, "value": value}


def tonalock(chemistry, profile, modes):
    return {"ledChemistry": chemistry, "profileId": profile, "inputModeMap": {str(k): v for k, v in modes.items()}}


def tftp_block(major, word_count, version_location):
    # What the TFTP engine checks an Intel HEX image against; the update
    # method itself follows from the device type.
    return {"FileType": "HEX", "WordSize": "2", "WordCount": word_count, "PageSize": "512",
            "MagicLocation": "0x400", "MagicFlag": "0x5A5AA5A5", "FirmwareMajorVersion": str(major),
            "VersionLocation": version_location}


def build_devices(rdm_entries):
    devices = {}
    tftp_firmware = {"UpdateType": "TFTP", "FileType": "HEX", "WordSize": "2", "WordCount": "0x7E000",
                     "PageSize": "512", "MagicLocation": "0x1FC00", "MagicFlag": "0xA5A5",
                     "FirmwareMajorVersion": "3", "VersionLocation": "0x1FC04"}
    devices["nvu_halden_nvu_2"] = description(
        "NVU", "Halden NVU 2", [plain("00100000", "0010FFFF")], main_map(SUPPLY_TOKENS), Firmware=tftp_firmware,
        SFTNumbers=["SFT-001024-00"])
    devices["nvu_halden_nvu_w8"] = description(
        "NVU", "Halden NVU W8", [plain("00110000", "0011FFFF")], main_map(SUPPLY_TOKENS),
        BootloaderInfo={"BLRev": "2", "ProcName": "CM4", "Heirarchy": "1", "FileType": "HEX", "PageSize": "256",
                        "WordSize": "4", "WordCount": "7E000", "VerLoc": "1F000", "MagicLoc": "1F004",
                        "MagicFlag": "5AA5", "BLID": "12", "FirmwareMajorVersion": "2"})
    devices["nvu_orvane_max_3"] = description(
        "NVU", "Orvane Max 3", [plain("00120000", "0012FFFF")], main_map(SUPPLY_TOKENS),
        Firmware=tftp_block(3, "0x7E000", "0x404"))
    devices["rdmnvu_halden_rdm_nvu"] = description(
        "RDM_NVU", "Halden RDM NVU", [plain("00130000", "0013FFFF")],
        main_map(SUPPLY_TOKENS[:20]) + rdm_map(WVK_NVU_TOKENS, rdm_entries))
    # The bridge reads its DMX timing from live registers and writes the stored ones.
    bridge_map = [entry for entry in main_map(ETHERNET_TOKENS) if entry["name"] not in ("DMX_BREAK_LENGTH", "DMX_MARK")]
    bridge_map += [{"name": "DMX_BREAK_LENGTH", "readAddress": token_number("DMX_BREAK_LENGTH"),
                    "writeAddress": token_number("ZVDMX_BREAK_LENGTH"), "category": ["output"], "readOnly": False},
                   {"name": "DMX_MARK", "readAddress": [token_number("DMX_MARK")],
                    "writeAddress": [token_number("ZVDMX_MARK")], "category": "output"}]
    devices["ethernet_corran_bridge"] = description(
        "ETHERNET", "Corran Ethernet Bridge", [plain("00200000", "0020FFFF")], bridge_map, DiscoverPort="6038",
        Firmware=tftp_block(2, "0x3E000", "0x404"))
    devices["ethernet_corran_node_gateway"] = description(
        "ETHERNET", "Corran Node Gateway", [plain("00210000", "0021FFFF")], main_map(ETHERNET_TOKENS[:12]))
    devices["ethfixture_lumar_linear"] = description(
        "ETHERNET_FIXTURE", "Lumar Linear", [plain("00300000", "0030FFFF")], main_map(ETHERNET_FIXTURE_TOKENS),
        Firmware=tftp_block(1, "0x1E000", "0x404"))
    devices["ethfixture_lumar_linear_w"] = description(
        "ETHERNET_FIXTURE", "Lumar Linear W", [plain("00310000", "0031FFFF")], main_map(ETHERNET_FIXTURE_TOKENS))
    devices["fixture_vantor_linear_rgb"] = description(
        "FIXTURE", "Vantor Linear RGB", [plain("000D0000", "000DFFFF")], eeprom_map(),
        StaticValues=[static("LED_CHEMISTRY", 0), static("sftNumber", "0x0400"), static("sftLocation", "0x7F00"),
                      static("appVersionLocation", "0x7F04"), static("sftPageSize", 64)],
        TonalockProfiles=[tonalock("RGB", 12, {0: 16, 1: 22}), tonalock("RGBW", 40, {0: 16, 1: 22, 2: 23})])
    # The high-output batch sits inside the start of the family's range; the
    # narrower range with the same start wins for its serial numbers.
    devices["fixture_vantor_linear_rgb_ho"] = description(
        "FIXTURE", "Vantor Linear RGB HO", [plain("000D0000", "000D0FFF")], eeprom_map(),
        StaticValues=[static("LED_CHEMISTRY", 16), static("sftNumber", "0x0401")])
    # A later batch of the linear family reports its model through "Model ID"
    # and "Product Category"; the product code they make names this variant,
    # which has a name and Tonalock profiles of its own.
    devices["fixture_vantor_linear_rgbw_pro"] = description(
        "FIXTURE", "Vantor Linear RGBW Pro", [variant("000D8000", "000D8FFF", "D.0005-P.001A-F.0004")],
        eeprom_map(),
        TonalockProfiles=[tonalock("RGB", 14, {0: 16, 1: 22}), tonalock("RGBW", 40, {0: 16, 1: 22, 2: 23})])
    devices["fixture_vantor_cove_rgbw"] = description(
        "FIXTURE", "Vantor Cove RGBW", [plain("000E0000", "000EFFFF"), plain("000F0000", "000F7FFF")],
        # This model keeps a one-based address and describes it in full.
        [{"name": "DMX_ADDRESS", "address": [64, 65], "category": ["address", "settings"], "access": 666,
          "values": [{"min": 1}, {"max": 512}], "userConfigurable": True, "readOnly": False, "defaultValue": 1,
          "default": 1}] + eeprom_map(skip=("DMX_OFFSET", "LED_CHEMISTRY")),
        StaticValues=[static("LED_CHEMISTRY", 2), static("sftNumber", 1030)])
    devices["fixture_vantor_secure_graze"] = description(
        "FIXTURE", "Vantor Secure Graze", [plain("7A51A0000000", "7A51A000FFFF")], eeprom_map(),
        StaticValues=[static("LED_CHEMISTRY", 2), static("sftNumber", "0x0810"), static("sftLocation", "0x3F00"),
                      static("appVersionLocation", "0x3F04"), static("sftWordCount", "0x3E00"),
                      static("sftWordSize", 2), static("sftPageSize", 128)],
        Firmware={"FileType": "HEX", "MagicLocation": "0x3F08", "MagicFlag": "0xC3C3"})
    devices["rdmfixture_aster_secure_spot"] = description(
        "RDM_FIXTURE", "Aster Secure Spot", [plain("7A51A0010000", "7A51A0012FFF")],
        rdm_map(RDM_FIXTURE_TOKENS + ["RDM_DIMMING_CURVE"], rdm_entries),
        StaticValues=[static("sftNumber", "0x0820"), static("sftLocation", "0x1F00")],
        Firmware={"FileType": "UU", "PageSize": "256", "WordSize": "1", "WordCount": "0x1F000",
                  "VersionLocation": "0x1F04"})
    devices["rdmfixture_aster_rdm_fixture"] = description(
        "RDM_FIXTURE", "Aster RDM Fixture", [plain("7A5130000000", "7A513FFFFFFF")],
        rdm_map(RDM_FIXTURE_TOKENS, rdm_entries),
        BootloaderInfo={"PageSize": "64", "FirmwareMajorVersion": "1"})
    devices["rdmfixture_aster_pelto_strip"] = description(
        "RDM_FIXTURE", "Aster Pelto Strip",
        [variant("7A5130000000", "7A51300FFFFF", "D.0020-P.0101-F.0003"),
         variant("7A5130100000", "7A51301FFFFF", "D.0020-P.0102-F.0004")],
        rdm_map(PELTO_TOKENS, rdm_entries),
        TonalockProfiles=[tonalock("RGBW", 40, {0: 16, 1: 22, 2: 23}), tonalock("RGB", 7, {0: 16, 1: 22})],
        Firmware={"PageSize": "64", "FirmwareMajorVersion": "4"})
    devices["rdmfixture_aster_flood"] = description(
        "RDM_FIXTURE", "Aster Flood RGBW",
        [variant("7A5130000000", "7A51300FFFFF", "D.0021-P.0201-F.0003")],
        rdm_map(FLOOD_TOKENS, rdm_entries),
        TonalockProfiles=[tonalock("RGBAW", 41, {0: 16, 3: 24})])
    devices["rdmfixture_aster_service_module"] = description(
        "RDM_FIXTURE", "Aster Service Module",
        [variant("7A5130000000", "7A51300FFFFF", "D.0022-P.0F0F-F.0001")],
        rdm_map(["RDM_SENSOR_DATA"], rdm_entries))
    devices["wvk_tessel_wvk_device"] = description(
        "WVK_DEVICE", "Tessel Wvk Device", [plain("7A5140000000", "7A514FFFFFFF")], rdm_map(WVK_TOKENS, rdm_entries))
    devices["wvk_tessel_driver_4"] = description(
        "WVK_DEVICE", "Tessel Driver 4", [variant("7A5140000000", "7A514FFFFFFF", "D.0030-P.0301-F.0010")],
        rdm_map(WVK_DRIVER_TOKENS, rdm_entries),
        TonalockProfiles=[tonalock("RGBW", 40, {0: 16, 1: 22, 2: 23})])
    devices["wvk_tessel_node_1"] = description(
        "WVK_DEVICE", "Tessel Node 1", [variant("7A5140000000", "7A514FFFFFFF", "D.0031-P.0302-F.0010")],
        rdm_map(WVK_DRIVER_TOKENS[:8], rdm_entries))
    devices["keypad_kalvera_keypad_6"] = description(
        "KEYPAD", "Kalvera Keypad 6", [plain("FDB60000", "FDB6FFFF")], main_map(KEYPAD_TOKENS),
        Firmware=tftp_block(4, "0x3E000", "0x404"))
    devices["other_varrow_link"] = description(
        "OTHER", "Varrow Link", [plain("00F00000", "00F0FFFF")], [])
    return devices


def write_json(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(document, handle, indent=2, ensure_ascii=False)
        handle.write("\n")


def write_qrc(path, files):
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '    <qresource prefix="/">']
    lines += [f"        <file>{name}</file>" for name in files]
    lines += ["    </qresource>", "</RCC>", ""]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines))


def main():
    main_entries = build_main()
    rdm_entries = build_rdm()
    shared = check_names(main_entries, rdm_entries)
    write_json(os.path.join(RESOURCES, "PropertyMap", "PropertyMap.json"), {"PropertyMap": main_entries})
    write_json(os.path.join(RESOURCES, "PropertyMap", "KRDMPropertyMap.json"), {"PropertyMap": rdm_entries})
    write_qrc(os.path.join(RESOURCES, "propertymaps.qrc"),
              ["PropertyMap/PropertyMap.json", "PropertyMap/KRDMPropertyMap.json"])
    devices = build_devices(rdm_entries)
    names = []
    for stem, document in sorted(devices.items()):
        write_json(os.path.join(RESOURCES, "DeviceConfigFiles", stem + ".json"), document)
        names.append(f"DeviceConfigFiles/{stem}.json")
    write_qrc(os.path.join(RESOURCES, "devicedescriptions.qrc"), names)
    print(f"main map {len(main_entries)} entries, RDM map {len(rdm_entries)} entries, "
          f"{len(shared)} shared display names, {len(devices)} device descriptions")


if __name__ == "__main__":
    main()
